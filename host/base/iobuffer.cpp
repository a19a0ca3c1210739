/*
 * Buffers bytes as a queue of blocks: write fills the last block and starts new ones, peek copies
 * from the front without consuming, skip drops bytes from the front, and read and tofile are built
 * from these. The count of buffered bytes is kept in total, and the first block's bytes before
 * frontOffset are already consumed. Emptied blocks are kept as spare so that later writes reuse
 * their storage.
 */
#include "eiobuffer.h"

#include "edebug.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

// At least 1: the initial spare has capacity 0, and with an allocation of 0 it would be taken as a
// block with no room, and write would never progress.
eIOBuffer::eIOBuffer(int allocationSize) : allocation(std::max(allocationSize, 1)) {}

eIOBuffer::~eIOBuffer() = default;

void eIOBuffer::write(const void *data, int length)
{
    if (length > INT_MAX - total) {
        // Its owners bound what they buffer far below this; a count past it would wrap.
        eDebug("a buffer of %d bytes refused %d more", total, length);
        return;
    }
    const char *from = static_cast<const char *>(data);
    while (length > 0) {
        // A new block is started only when the last one is full; otherwise bytes go into its
        // remaining capacity, so a block never reallocates.
        if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
            std::vector<char> block;
            if (spare.capacity() >= static_cast<size_t>(allocation))
                block.swap(spare);
            else
                block.reserve(std::max(allocation, length));
            blocks.push_back(std::move(block));
        }
        std::vector<char> &back = blocks.back();
        const int room = static_cast<int>(back.capacity() - back.size());
        const int n = std::min(room, length);
        back.insert(back.end(), from, from + n);
        from += n;
        length -= n;
        total += n;
    }
}

int eIOBuffer::peek(void *data, int length) const
{
    char *to = static_cast<char *>(data);
    int copied = 0;
    // Only the first block starts at frontOffset; every later block is read from its start.
    int offset = frontOffset;
    for (const auto &block : blocks) {
        if (copied >= length)
            break;
        // The copy is limited both by what is left in the block and by what the caller asked for.
        const int n = std::min(static_cast<int>(block.size()) - offset, length - copied);
        std::memcpy(to + copied, block.data() + offset, n);
        copied += n;
        offset = 0;
    }
    return copied;
}

int eIOBuffer::skip(int length)
{
    int dropped = 0;
    while (dropped < length && !blocks.empty()) {
        std::vector<char> &front = blocks.front();
        const int n = std::min(static_cast<int>(front.size()) - frontOffset, length - dropped);
        frontOffset += n;
        dropped += n;
        // Clearing keeps the block's capacity, so the swap leaves it as the spare for write; the
        // block popped holds the old spare.
        if (frontOffset == static_cast<int>(front.size())) {
            front.clear();
            spare.swap(front);
            blocks.pop_front();
            frontOffset = 0;
        }
    }
    total -= dropped;
    return dropped;
}

int eIOBuffer::read(void *data, int length)
{
    // Only what peek copied is dropped, so a short buffer returns fewer bytes than asked.
    return skip(peek(data, length));
}

int eIOBuffer::tofile(int fd, int max)
{
    int written = 0;
    while (written < max && !blocks.empty()) {
        const std::vector<char> &front = blocks.front();
        const int n = std::min(static_cast<int>(front.size()) - frontOffset, max - written);
        const ssize_t done = ::write(fd, front.data() + frontOffset, n);
        // -1 only when nothing was written; after partial progress the count is returned, and the
        // error can show again on the next call.
        if (done < 0) {
            if (errno == EINTR)
                continue;
            if (written == 0)
                return -1;
            break;
        }
        // Skipping keeps the front in step with what the descriptor took, so a later call resumes
        // at the next unwritten byte.
        skip(static_cast<int>(done));
        written += static_cast<int>(done);
        if (done < n)
            break; // the descriptor is full for now
    }
    return written;
}

void eIOBuffer::clear()
{
    skip(total);
}

// A sound card's pace for a FIFO device: a thread that drains it at the real-time rate, counts
// the times it found nothing to play, and can tell how low the FIFO ran.
#ifndef QUENLORA_TESTS_REALTIME_READER_H
#define QUENLORA_TESTS_REALTIME_READER_H

#include <atomic>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

// 44.1 kHz, two channels of 16 bits: what a sound card takes of a CD-quality stream.
const double cdBytesPerSecond = 44100 * 4;

// Reads the FIFO at bytesPerSecond from its first byte on, until total bytes have come.
class RealTimeReader
{
public:
    RealTimeReader(const std::string &fifo, double bytesPerSecond, size_t total)
        : rate(bytesPerSecond), total(total)
    {
        fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        thread = std::thread([this] { drain(); });
    }
    ~RealTimeReader()
    {
        stopping = true;
        thread.join();
        close(fd);
    }
    size_t consumed() const { return got; }
    int underruns() const { return empty; }
    // How long, in all, the reader found nothing to play once the sound had begun.
    int silentMs() const { return silent; }
    std::string pcm() const { return data; }
    // The least the FIFO held, looked at before each read while the sound heard is between
    // from and to bytes (INT_MAX when never looked at).
    void watchLevelBetween(size_t from, size_t to)
    {
        levelFrom = from;
        levelTo = to;
    }
    int lowestLevel() const { return lowest; }

private:
    void drain()
    {
        using Clock = std::chrono::steady_clock;
        // The card's clock starts with the first byte, and again after it has played silence:
        // it does not catch up on what it missed.
        Clock::time_point first{};
        size_t gotAtFirst = 0;
        Clock::time_point silentSince{};
        std::vector<char> piece(1 << 16);
        while (!stopping && got < total) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            size_t due = piece.size();
            if (got) {
                const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
                const double wanted = seconds * rate - static_cast<double>(got - gotAtFirst);
                due = wanted > 0 ? std::min(piece.size(), static_cast<size_t>(wanted)) : 0;
                if (!due)
                    continue;
            }
            int held = 0;
            if (got >= levelFrom && got < levelTo && ioctl(fd, FIONREAD, &held) == 0)
                lowest = std::min(lowest.load(), held);
            const ssize_t n = read(fd, piece.data(), due);
            if (n > 0) {
                if (!got || silentSince != Clock::time_point{}) {
                    if (got)
                        silent +=
                            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 Clock::now() - silentSince)
                                                 .count());
                    first = Clock::now();
                    gotAtFirst = got;
                    silentSince = Clock::time_point{};
                }
                data.append(piece.data(), n);
                got += n;
            } else if (got) {
                ++empty; // the sound card would have played silence here
                if (silentSince == Clock::time_point{})
                    silentSince = Clock::now();
            }
        }
    }

    int fd;
    double rate;
    size_t total;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> got{0};
    std::atomic<int> empty{0};
    std::atomic<int> silent{0};
    std::atomic<size_t> levelFrom{SIZE_MAX};
    std::atomic<size_t> levelTo{0};
    std::atomic<int> lowest{INT_MAX};
    std::string data;
    std::thread thread;
};

#endif

// The formats of the PCM an output buffer holds, front first: a decoder changes format at a new
// track of a chained stream, or with a new stream after a reconnection, while the old one's PCM
// still waits; the device is set up for each format when its PCM reaches the front.
#ifndef QUENLORA_ENGINE_FORMAT_SEGMENTS_H
#define QUENLORA_ENGINE_FORMAT_SEGMENTS_H

#include <eaudioformat.h>

class FormatSegments
{
public:
    // The formats held at most: the buffer holds a second or two of sound, and a stream that
    // changes format more often than that waits for the device (full()).
    enum { capacity = 8 };

    FormatSegments();
    void clear();
    // bytes of PCM appended to the buffer in format. Never called while full().
    void added(int bytes, const AudioFormat &format);
    // bytes of PCM taken from the front of the buffer.
    void taken(int bytes);

    bool full() const { return count == capacity; }
    // The format of the PCM at the front; null when nothing was added since the last clear.
    const AudioFormat *front() const;
    // How much may be taken from the front in its format: the front segment's bytes where a
    // segment of another format follows it, else any amount (-1).
    int frontLimit() const;
    // The total of all segments' bytes.
    long held() const;

private:
    AudioFormat formats[capacity];
    int bytes[capacity];
    int count;

    void dropFront();
};

#endif

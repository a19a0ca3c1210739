// What the playback tests share: MP3 files made for the test, mpg123's decode of them as the
// reference, and the loopback radio server (tests/servers/radio_server.py).
#ifndef QUENLORA_TESTS_RADIO_H
#define QUENLORA_TESTS_RADIO_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support
{

// The length and format of an MP3 made for a test.
struct ToneFile {
    double seconds = 3;
    int rate = 44100;
    int channels = 2;
    int kbps = 128;
};

// An MP3 of sine tones made with sox and lame (cached for the process); its path.
std::string makeMp3(const ToneFile &tone);
enum class Codec { Aac, Vorbis, Opus };
// A tone file in ADTS AAC (ffmpeg), Ogg Vorbis (oggenc) or Ogg Opus (opusenc), made once per
// test run; title ("Artist - Title") goes into the Ogg comments. Its path.
std::string makeEncoded(const ToneFile &tone, Codec codec, const std::string &title = "");
// Streams that make a great deal of PCM from few bytes, made once per test run; their paths.
// MP3 at 8 kbps and 8 kHz (72-byte frames of 576 samples).
std::string makeDenseMp3();
// AAC in ADTS of silence in 7.1 (frames of about 31 bytes, 16 KB of PCM each).
std::string makeDenseAac();
// Ogg Vorbis of `channels` channels whose sound is `pages` pages of 255 one-byte packets, each
// a whole long block (tests/support/make_tiny_packets.py).
std::string makeTinyPacketVorbis(int channels, int pages);
// Ogg Vorbis whose headers libvorbis accepts and whose set-up it refuses
// (tests/support/make_refused_setup.py).
std::string makeRefusedSetupVorbis();
// A copy of an Ogg Vorbis file whose identification header claims another sample rate (the
// page's checksum made anew), as a broken or hostile encoder may send; its path.
std::string withVorbisRate(const std::string &path, long rate);
// The PCM the codec's reference decoder makes of a file: faad -f 2 -w, oggdec -R, or opusdec
// --rate 48000 --no-dither (raw, without a WAV header), in the radio's byte order.
std::string referencePcm(const std::string &path, Codec codec);
// The file's bytes joined: a stream whose format changes in the middle; its path.
std::string joinFiles(const std::vector<std::string> &paths);
// The PCM that `mpg123 -s` makes of a file, in the radio's byte order.
std::string mpg123Pcm(const std::string &path);
// Whether the radio's PCM is the reference decoder's: byte for byte, or in a cross build (where
// the reference decoders run on the build machine, whose decoding libraries round some samples
// one step apart from the target's) within one step in every sample (32 steps where the
// target's libopus is a fixed-point build).
bool samePcm(const std::string &radio, const std::string &reference);
// Whether the reference PCM is found in the radio's, in the same sense.
bool containsPcm(const std::string &radio, const std::string &reference);
// Output of a shell command, which must succeed.
std::string commandOutput(const std::string &command);

// The loopback server, started in its own process for as long as the object lives.
class RadioServer
{
public:
    // Serves files under /files/ from directory; over HTTPS with the certificate and key given.
    explicit RadioServer(const std::string &directory = "/tmp", const std::string &cert = "",
                         const std::string &key = "");
    ~RadioServer();
    RadioServer(const RadioServer &) = delete;
    RadioServer &operator=(const RadioServer &) = delete;

    int port() const { return portNumber; }
    // "http://127.0.0.1:PORT/" (or https) followed by path.
    std::string url(const std::string &path) const;
    // The requests received so far, one JSON text each.
    std::vector<std::string> requests() const;

private:
    pid_t pid = -1;
    int portNumber = 0;
    std::string logPath;
    bool tls = false;
};

// The directory stand-in (directory_standin.py) in its own process: stations whose streams are
// playUrl with "&station=N" added, answering in the mode given ("normal", "html", "stall",
// "huge", "lie").
class DirectoryStandIn
{
public:
    explicit DirectoryStandIn(const std::string &playUrl, const std::string &mode = "normal",
                              int stations = 50000);
    ~DirectoryStandIn();
    DirectoryStandIn(const DirectoryStandIn &) = delete;
    DirectoryStandIn &operator=(const DirectoryStandIn &) = delete;

    // "http://127.0.0.1:PORT", as the configuration names a server.
    std::string base() const;
    // The requests received so far, one JSON line each ("target", "user_agent").
    std::vector<std::string> requests() const;

private:
    pid_t pid = -1;
    int portNumber = 0;
    std::string logPath;
};

// The HLS server (servers/hls_server.py) in its own process, serving the files of directory
// and live windows through them; options are its command line's ("--id3-titles", ...).
class HlsServer
{
public:
    explicit HlsServer(const std::string &directory, const std::vector<std::string> &options = {});
    ~HlsServer();
    HlsServer(const HlsServer &) = delete;
    HlsServer &operator=(const HlsServer &) = delete;

    // "http://127.0.0.1:PORT/" followed by path.
    std::string url(const std::string &path) const;
    // The paths asked for so far, in order.
    std::vector<std::string> targets() const;

private:
    pid_t pid = -1;
    int portNumber = 0;
    std::string logPath;
};

// A self-signed certificate for "localhost" and its key (PEM files, made once); their paths.
struct Certificate {
    std::string cert, key;
};
const Certificate &testCertificate();

// Text as one URL query value.
std::string urlEncoded(const std::string &text);

} // namespace testing_support

#endif

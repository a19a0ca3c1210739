/*
 * Makes audio fixtures with command-line encoders, compares the radio's PCM with what reference
 * decoders give, and runs loopback server scripts as child processes. Every generated file and
 * server log goes into one temporary directory kept for the whole process. Most makers remember
 * what they built in a static map or a static value, so a test run encodes each fixture only once.
 * commandOutput runs each shell command and throws on a nonzero status, so a missing tool fails
 * the test that needs it. Each server class starts a script through spawnServer, takes its port
 * from the first output line, reads its logged requests from a file and kills it when destroyed.
 */
#include "radio.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

#ifdef QUENLORA_CROSS_TESTS
#include <opus.h>
#endif

namespace testing_support
{

namespace
{
// Created on first use and kept until the process ends; every fixture and log path below lies
// inside it.
TempDir &fixtureDir()
{
    static TempDir dir;
    return dir;
}
} // namespace

std::string commandOutput(const std::string &command)
{
    // Reads standard output to its end, and release hands the stream to the explicit pclose, which
    // reports the exit status, so the deleter does not close it a second time.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe.release());
    // A nonzero status throws, so a failed encoder step never yields a silently empty or missing
    // file.
    if (status != 0)
        throw std::runtime_error("failed: " + command);
    return out;
}

std::string makeMp3(const ToneFile &tone)
{
    // Paths are remembered by the name built from the tone's fields, so the same ToneFile returns
    // the same file without running sox and lame again.
    static std::map<std::string, std::string> made;
    std::ostringstream name;
    name << "tone-" << tone.seconds << "s-" << tone.rate << "-" << tone.channels << "ch-"
         << tone.kbps << "k";
    auto found = made.find(name.str());
    if (found != made.end())
        return found->second;
    const std::string wav = fixtureDir().file(name.str() + ".wav");
    const std::string mp3 = fixtureDir().file(name.str() + ".mp3");
    // The sweep is written to a WAV, encoded and the WAV removed in one shell line; the && chain
    // stops at the first failing step, and commandOutput turns that into an exception.
    std::ostringstream command;
    // Two tones that glide, so that every frame differs from the one before.
    command << "sox -q -n -r " << tone.rate << " -c " << tone.channels << " -b 16 '" << wav
            << "' synth " << tone.seconds << " sine 300-900 sine 500-1200 gain -3"
            << " && lame --quiet -b " << tone.kbps << " '" << wav << "' '" << mp3 << "'"
            << " && rm -f '" << wav << "'";
    commandOutput(command.str());
    made[name.str()] = mp3;
    return mp3;
}

namespace
{
std::string shellQuoted(const std::string &text)
{
    // Each quote inside is written as close, escaped quote, reopen, so it's becomes 'it'\''s' and
    // reaches the encoder unchanged.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

std::string makeEncoded(const ToneFile &tone, Codec codec, const std::string &title)
{
    static std::map<std::string, std::string> made;
    static const char *const extensions[] = {"aac", "ogg", "opus"};
    std::ostringstream name;
    // The title enters the name only by its length and hash, so any title, whatever characters it
    // holds, gives a fixed and usable file name.
    name << "tone-" << tone.seconds << "s-" << tone.rate << "-" << tone.channels << "ch-"
         << tone.kbps << "k-" << title.size() << "-" << std::hash<std::string>()(title);
    // The extension is appended to the key, so one tone made for two codecs gives two cache
    // entries and two files.
    const std::string key = name.str() + extensions[static_cast<int>(codec)];
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    const std::string wav = fixtureDir().file(name.str() + ".wav");
    const std::string out =
        fixtureDir().file(name.str() + "." + extensions[static_cast<int>(codec)]);
    std::ostringstream command;
    command << "sox -q -n -r " << tone.rate << " -c " << tone.channels << " -b 16 '" << wav
            << "' synth " << tone.seconds << " sine 300-900 sine 500-1200 gain -3 && ";
    // Titles as ARTIST and TITLE comments: "Artist - Title".
    const size_t dash = title.find(" - ");
    // Splits at the first " - ": "Band - Song" gives artist Band and song Song, and with no dash
    // the artist is empty and the whole title is the song.
    const std::string artist = dash == std::string::npos ? "" : title.substr(0, dash);
    const std::string song = dash == std::string::npos ? title : title.substr(dash + 3);
    switch (codec) {
    // The AAC command takes no tags, so a title given here changes only the file name.
    case Codec::Aac:
        command << "ffmpeg -v error -y -i '" << wav << "' -c:a aac -b:a " << tone.kbps
                << "k -f adts '" << out << "'";
        break;
    case Codec::Vorbis:
        command << "oggenc -Q -b " << tone.kbps;
        if (!title.empty())
            command << " -a " << shellQuoted(artist) << " -t " << shellQuoted(song);
        command << " -o '" << out << "' '" << wav << "'";
        break;
    case Codec::Opus:
        command << "opusenc --quiet --bitrate " << tone.kbps;
        if (!title.empty())
            command << " --artist " << shellQuoted(artist) << " --title " << shellQuoted(song);
        command << " '" << wav << "' '" << out << "'";
        break;
    }
    command << " && rm -f '" << wav << "'";
    commandOutput(command.str());
    made[key] = out;
    return out;
}

std::string makeDenseMp3()
{
    // A static local built by a lambda, so the ten-second, 8 kHz, 8 kbps file is encoded once
    // however often it is asked for.
    static const std::string mp3 = [] {
        const std::string wav = fixtureDir().file("dense.wav");
        const std::string out = fixtureDir().file("dense.mp3");
        commandOutput("sox -q -n -r 8000 -c 2 -b 16 '" + wav + "' synth 10 sine 300-900 && " +
                      "lame --quiet -b 8 '" + wav + "' '" + out + "' && rm -f '" + wav + "'");
        return out;
    }();
    return mp3;
}

std::string makeDenseAac()
{
    static const std::string aac = [] {
        const std::string out = fixtureDir().file("dense.aac");
        // Five seconds of 7.1 silence at 48 kHz from ffmpeg's own generator, at 16 kbps, made once
        // per run.
        commandOutput("ffmpeg -v error -y -f lavfi -i anullsrc=r=48000:cl=7.1 -t 5 -c:a aac "
                      "-b:a 16k -f adts '" +
                      out + "'");
        return out;
    }();
    return aac;
}

std::string makeTinyPacketVorbis(int channels, int pages)
{
    // Cached per channel count and page count; the encoded file and the page count go to the
    // script, which writes the result to out, and the intermediate files are removed.
    static std::map<std::pair<int, int>, std::string> made;
    auto found = made.find({channels, pages});
    if (found != made.end())
        return found->second;
    const std::string name = "tiny-" + std::to_string(channels) + "-" + std::to_string(pages);
    const std::string raw = fixtureDir().file(name + ".raw");
    const std::string headers = fixtureDir().file(name + "-headers.ogg");
    const std::string out = fixtureDir().file(name + ".ogg");
    const std::string ch = std::to_string(channels);
    commandOutput("sox -q -n -r 8000 -c " + ch + " -b 16 -e signed -t raw '" + raw +
                  "' synth 0.2 sine 440 && oggenc -Q --raw --raw-chan=" + ch +
                  " --raw-rate=8000 -o '" + headers + "' '" + raw + "' && python3 '" +
                  TINY_PACKETS_SCRIPT + "' '" + headers + "' '" + out + "' " +
                  std::to_string(pages) + " && rm -f '" + raw + "' '" + headers + "'");
    made[{channels, pages}] = out;
    return out;
}

std::string withVorbisRate(const std::string &path, long rate)
{
    std::string bytes = readFile(path);
    const size_t header = bytes.find("\x01vorbis");
    if (header == std::string::npos || header + 16 > bytes.size() || bytes.compare(0, 4, "OggS"))
        throw std::runtime_error(path + " is no Ogg Vorbis file");
    // The rate goes little-endian into the four bytes at header+12: 44100 gives 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[header + 12 + i] = static_cast<char>((rate >> (8 * i)) & 0xff);
    // The first page holds the identification header alone: its checksum covers it whole.
    const size_t segments = static_cast<unsigned char>(bytes[26]);
    // The page is 27 header bytes, the segment table and the sum of its lacing values: one segment
    // of 30 bytes gives 27 + 1 + 30 = 58.
    size_t pageSize = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        pageSize += static_cast<unsigned char>(bytes[27 + i]);
    // The checksum is computed over the page with its own field zero, so the field is cleared
    // first.
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = 0;
    uint32_t crc = 0;
    // Bitwise CRC-32, most significant bit first, starting from zero with no reflection and no
    // final inversion; the result is stored little-endian.
    for (size_t i = 0; i < pageSize; ++i) {
        crc ^= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
    const std::string out = fixtureDir().file("vorbis-at-" + std::to_string(rate) + "-hz.ogg");
    std::ofstream(out, std::ios::binary) << bytes;
    return out;
}

std::string makeRefusedSetupVorbis()
{
    static const std::string made = [] {
        // Built once per run from a Vorbis tone made by makeEncoded, rewritten by the script named
        // REFUSED_SETUP_SCRIPT.
        const std::string source = makeEncoded({1, 44100, 2, 96}, Codec::Vorbis);
        const std::string out = fixtureDir().file("refused-setup.ogg");
        commandOutput("python3 '" REFUSED_SETUP_SCRIPT "' '" + source + "' '" + out + "'");
        return out;
    }();
    return made;
}

namespace
{
#ifdef QUENLORA_CROSS_TESTS
// The reference decoders run on the build machine (little-endian); the decoding libraries take
// processor-specific paths (NEON or AVX code, fused multiply-adds) that round some samples one
// step apart. Where Debian builds libopus in fixed point (mipsel) its decode is another
// implementation, within some tens of steps of the floating-point one (18 in these fixtures).
int roundingSteps()
{
    // One step of tolerance on other processors, and 32 when libopus reports a fixed-point build.
    static const int steps = strstr(opus_get_version_string(), "-fixed") ? 32 : 1;
    return steps;
}
#else
// Native runs compare PCM exactly.
int roundingSteps()
{
    return 0;
}
#endif

// The build machine's 16-bit little-endian samples in the radio's byte order.
std::string inRadioByteOrder(std::string pcm)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // On a big-endian host each pair of bytes is swapped, while a little-endian host gets its
    // input back unchanged.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        std::swap(pcm[i], pcm[i + 1]);
#endif
    return pcm;
}

bool samplesWithinRounding(const char *radio, const char *reference, size_t bytes)
{
    // Compares 16-bit samples in host order, each within roundingSteps; an odd trailing byte is
    // not compared.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        int16_t a, b;
        memcpy(&a, radio + i, 2);
        memcpy(&b, reference + i, 2);
        if (std::abs(a - b) > roundingSteps())
            return false;
    }
    return true;
}
} // namespace

bool samePcm(const std::string &radio, const std::string &reference)
{
    // With no tolerance, or with lengths that differ, the comparison is exact, so a length
    // mismatch always fails.
    if (roundingSteps() == 0 || radio.size() != reference.size())
        return radio == reference;
    return samplesWithinRounding(radio.data(), reference.data(), radio.size());
}

bool containsPcm(const std::string &radio, const std::string &reference)
{
    if (roundingSteps() == 0)
        return radio.find(reference) != std::string::npos;
    // Slides the reference over the radio's PCM two bytes at a time, keeping samples aligned, and
    // accepts the first offset where every sample is close enough.
    for (size_t at = 0; at + reference.size() <= radio.size(); at += 2)
        if (samplesWithinRounding(radio.data() + at, reference.data(), reference.size()))
            return true;
    return false;
}

std::string referencePcm(const std::string &path, Codec codec)
{
    switch (codec) {
    case Codec::Aac:
        // Each decoder writes raw 16-bit samples to standard output, so the bytes compare directly
        // with the radio's PCM once reordered.
        return inRadioByteOrder(commandOutput("faad -q -f 2 -w '" + path + "'"));
    case Codec::Vorbis:
        return inRadioByteOrder(commandOutput("oggdec -Q -R -o - '" + path + "'"));
    case Codec::Opus:
        // To standard output opusdec writes the samples alone, without a WAV header.
        return inRadioByteOrder(
            commandOutput("opusdec --quiet --rate 48000 --no-dither '" + path + "' -"));
    }
    // Reached only for a codec value outside the three cases, and gives empty PCM.
    return std::string();
}

std::string joinFiles(const std::vector<std::string> &paths)
{
    // The counter gives each joined file its own name, and the files' bytes follow one another
    // unchanged.
    static int count = 0;
    std::string bytes;
    for (const auto &p : paths)
        bytes += readFile(p);
    return fixtureDir().write("joined-" + std::to_string(++count) + ".mp3", bytes);
}

std::string mpg123Pcm(const std::string &path)
{
    // mpg123 -s writes raw samples in the build machine's byte order, hence the reordering.
    return inRadioByteOrder(commandOutput("mpg123 -q -s '" + path + "'"));
}

std::string urlEncoded(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Letters, digits and - _ . ~ / stay as they are, and every other byte becomes %XX in
        // upper-case hex: | becomes %7C, and each byte of a UTF-8 character is encoded on its own.
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

const Certificate &testCertificate()
{
    static const Certificate made = [] {
        Certificate c{fixtureDir().file("localhost.crt"), fixtureDir().file("localhost.key")};
        // A self-signed RSA certificate for localhost with a matching subjectAltName, made once
        // per run, with OpenSSL's messages discarded.
        commandOutput("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                      " -addext subjectAltName=DNS:localhost -keyout '" +
                      c.key + "' -out '" + c.cert + "' 2>/dev/null");
        return c;
    }();
    return made;
}

namespace
{
// Starts a loopback server script with its arguments; its first line tells its port.
int spawnServer(std::vector<const char *> args, pid_t *pid, const char *what)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    *pid = fork();
    // In the child, standard output goes to the pipe so the parent can read the port line; the
    // pointers in args stay valid in the child's copy of memory until exec.
    if (*pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        args.insert(args.begin(), "python3");
        args.push_back(nullptr);
        execvp("python3", const_cast<char *const *>(args.data()));
        // If exec fails the child exits with 127 and the pipe closes unwritten, so the parent's
        // read below fails and throws.
        _exit(127);
    }
    close(out[1]);
    FILE *from = fdopen(out[0], "r");
    char line[64] = {};
    int port = 0;
    // The first line must read "port N", and anything else, or no output at all, throws with the
    // server's description.
    if (!fgets(line, sizeof line, from) || sscanf(line, "port %d", &port) != 1) {
        fclose(from);
        throw std::runtime_error(std::string(what) + " did not start");
    }
    fclose(from);
    return port;
}

std::string newServerLog()
{
    static int count = 0;
    // The process id and a counter give each server's log its own name.
    return fixtureDir().file("server-" + std::to_string(getpid()) + "-" + std::to_string(++count) +
                             ".log");
}

std::vector<std::string> linesOf(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void stopServer(pid_t pid)
{
    // A pid of zero or less means there is no server to stop; waitpid reaps the killed child so
    // that it does not linger.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
} // namespace

RadioServer::RadioServer(const std::string &directory, const std::string &cert,
                         const std::string &key)
    : tls(!cert.empty())
{
    logPath = newServerLog();
    std::vector<const char *> args = {RADIO_SERVER_SCRIPT, "--dir", directory.c_str(), "--log",
                                      logPath.c_str()};
    if (!cert.empty())
        args.insert(args.end(), {"--cert", cert.c_str(), "--key", key.c_str()});
    portNumber = spawnServer(args, &pid, "the radio server");
}

RadioServer::~RadioServer()
{
    stopServer(pid);
}

std::string RadioServer::url(const std::string &path) const
{
    // With TLS the URL uses localhost, the name the test certificate is made for, and without TLS
    // the numeric loopback address.
    return (tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(portNumber) + "/" +
           path;
}

std::vector<std::string> RadioServer::requests() const
{
    return linesOf(logPath);
}

DirectoryStandIn::DirectoryStandIn(const std::string &playUrl, const std::string &mode,
                                   int stations)
{
    logPath = newServerLog();
    const std::string count = std::to_string(stations);
    portNumber = spawnServer({DIRECTORY_STANDIN_SCRIPT, "--play-url", playUrl.c_str(), "--mode",
                              mode.c_str(), "--stations", count.c_str(), "--log", logPath.c_str()},
                             &pid, "the directory stand-in");
}

DirectoryStandIn::~DirectoryStandIn()
{
    stopServer(pid);
}

std::string DirectoryStandIn::base() const
{
    return "http://127.0.0.1:" + std::to_string(portNumber);
}

std::vector<std::string> DirectoryStandIn::requests() const
{
    return linesOf(logPath);
}

HlsServer::HlsServer(const std::string &directory, const std::vector<std::string> &options)
{
    logPath = newServerLog();
    std::vector<const char *> args = {HLS_SERVER_SCRIPT, "--dir", directory.c_str(), "--log",
                                      logPath.c_str()};
    // Extra options go to the script after the fixed ones, in the given order.
    for (const std::string &option : options)
        args.push_back(option.c_str());
    portNumber = spawnServer(args, &pid, "the HLS server");
}

HlsServer::~HlsServer()
{
    stopServer(pid);
}

std::string HlsServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(portNumber) + "/" + path;
}

std::vector<std::string> HlsServer::targets() const
{
    // Each line is {"target": "...", "time": ...}; targets hold no quote (they are URLs).
    std::vector<std::string> targets;
    const std::string key = "\"target\": \"";
    for (const std::string &line : linesOf(logPath)) {
        const size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        const size_t start = at + key.size();
        // Takes the text from after the key up to the next quote, and a line without the key is
        // skipped.
        targets.push_back(line.substr(start, line.find('"', start) - start));
    }
    return targets;
}

} // namespace testing_support

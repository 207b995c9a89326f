// glovesim: the simulated glove. Streams the glove's frames on a pseudo-terminal
// at the pace of a 115200-baud line; see --help.
#include <getopt.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "GloveStream.h"
#include "Pty.h"

namespace {

using glovesim::GloveStream;
using glovesim::Pty;
using glovesim::StreamItem;

// Turns the command line into a Scenario and a timetable, then plays the resulting byte stream on
// a pseudo-terminal in steps of about a millisecond. In each step Simulator applies the unplug,
// replug and pause times, checks for a reader, and works out from elapsed time and rate how many
// bytes the line owes. Send takes those bytes from GloveStream item by item and offers them to
// Pty; what the terminal refuses is counted as lost, so timing doesn't depend on the reader. The
// log records items with at least one accepted byte, plus line events. Options must be parsed and
// signal handlers installed before Run, and the reader check must precede Send, which relies on
// its result.
constexpr const char* kUsage =
    "Usage : glovesim [options]\n"
    "Gant simulé : ouvre un pseudo-terminal et y envoie les trames du gant (canaux 3-8,\n"
    "11-16, 19-24 et 27-32 à tour de rôle) au rythme d'une ligne à 115200 bauds.\n"
    "La première ligne de la sortie standard est le chemin du pseudo-terminal ; rien\n"
    "d'autre n'y est écrit (messages sur la sortie d'erreur).\n"
    "S'arrête sur SIGINT/SIGTERM, à la fin de --duration, ou quand un lecteur qui avait\n"
    "ouvert le port est parti depuis --linger secondes (jamais avant un premier lecteur).\n"
    "Sans lecteur, se comporte comme une UART que personne ne lit : ce qui ne peut\n"
    "être mis en file est perdu, rien ne bloque.\n"
    "Les valeurs de la main partent telles quelles, comme d'un vrai gant, même celles\n"
    "dont la trame se lit de plusieurs façons (octet 0 ou ',' dans la valeur ou le\n"
    "contrôle, octet 1 à 32 devant une ',') ; avec --noise, --bad-check ou --high, elles\n"
    "sont remplacées par la plus proche qui ne se lit que d'une façon (voir --values).\n"
    "Les instants A sont comptés en secondes depuis le démarrage.\n"
    "\n"
    "  --link CHEMIN      crée aussi un lien symbolique CHEMIN vers le pseudo-terminal\n"
    "                     (retiré à la fin)\n"
    "  --log FICHIER      note chaque élément envoyé, une ligne chacun :\n"
    "                       <µs CLOCK_MONOTONIC> <octets en file> frame <n°> <canal>\n"
    "                       <valeur> <contrôle bon 1/0> <octets hex>\n"
    "                     à l'écriture de son dernier octet (n° : rang dans le flux,\n"
    "                     perdus compris) ; aussi noise et part (octets aléatoires, trame\n"
    "                     en partie perdue), plug et replug (un pseudo-terminal apparaît,\n"
    "                     lien compris), reader, noreader, pause, resume, unplug, stop,\n"
    "                     full (la file du terminal est pleine)\n"
    "  --seed N           graine des tirages (défaut 1) : même graine, même flux\n"
    "  --duration S       s'arrête après S secondes\n"
    "  --rate N           octets par seconde (défaut 11520)\n"
    "  --noise PART       part des intervalles entre trames où s'intercalent 1 à 8\n"
    "                     octets aléatoires (0 à 1)\n"
    "  --bad-check PART   part des trames envoyées avec un octet de contrôle faux\n"
    "  --high PART        part des trames portant une valeur de 1023 ou plus\n"
    "  --pause A:S        silence de S secondes à partir de A secondes (répétable)\n"
    "  --unplug A         à A secondes le pseudo-terminal disparaît (fermé, lien retiré) ;\n"
    "                     sans --replug, glovesim s'arrête alors\n"
    "  --replug D         D secondes après --unplug, un nouveau pseudo-terminal apparaît\n"
    "                     et le lien pointe vers lui\n"
    "  --linger S         absence tolérée d'un lecteur parti (défaut 10)\n"
    "  --hold C=V[,V...]  tient le canal C de la ligne (1 à 32, comme dans --log) aux\n"
    "                     valeurs V (0 à 65535) : ses trames les portent à tour de rôle,\n"
    "                     telles quelles, au lieu de celles de la main (répétable, un\n"
    "                     canal par option) ; un canal hors des 24 du gant s'ajoute au\n"
    "                     tour, à sa place dans l'ordre des numéros ; --bad-check et\n"
    "                     --noise s'y appliquent, --high non\n"
    "  --values MODE      auto (défaut) : valeurs de la main telles quelles sur une ligne\n"
    "                     propre, remplacées avec --noise, --bad-check ou --high ;\n"
    "                     exact : toujours telles quelles, et un octet de contrôle faux\n"
    "                     peut valoir 0 ou ',' ; nudged : toujours remplacées ; les\n"
    "                     valeurs de --hold partent telles quelles dans tous les modes\n"
    "  --help             cette aide\n";

// A silent window in seconds since the start, with its end excluded: 5:2 silences the line from
// 5.0 up to, but not including, 7.0.
struct Pause {
    double at;
    double seconds;
};

// An unset optional means the event doesn't happen; zero is a real time and takes effect at the
// first step of the loop.
struct Options {
    glovesim::Scenario scenario;
    std::string linkPath;
    std::string logPath;
    std::optional<double> duration;
    // Bytes per second: 115200 baud divided by the ten bits of a serial byte (start, eight data,
    // stop) gives 11520.
    double rate = 11520;
    std::vector<Pause> pauses;
    std::optional<double> unplugAt;
    // Seconds counted from the step that unplugged, not from the start.
    std::optional<double> replugAfter;
    double linger = 10;
};

// One whole number of [low, high] written in decimal digits only.
bool ParseWhole(const std::string& text, unsigned long low, unsigned long high,
                unsigned long& out) {
    // Nine digits at most keep the number below 2^32, so stoul cannot throw for range. The digit
    // test also refuses the signs and leading spaces that stoul would accept.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long v = std::stoul(text);
    if (v < low || v > high) return false;
    out = v;
    return true;
}

// C=V[,V...]: a wire channel and the values its frames carry in turn.
bool ParseHold(const std::string& text, glovesim::HeldChannel& out) {
    // For "5=0,1022", the channel is 5, then the loop reads "0" up to the comma and "1022" up to
    // the end. An empty piece, as in "5=" or "5=1,", is refused by ParseWhole, so success means at
    // least one value. On failure `out` may be partly filled and must not be used.
    const size_t equals = text.find('=');
    unsigned long channel = 0;
    if (equals == std::string::npos || !ParseWhole(text.substr(0, equals), 1, 32, channel))
        return false;
    out.channel = static_cast<uint8_t>(channel);
    out.values.clear();
    size_t from = equals + 1;
    for (;;) {
        const size_t comma = text.find(',', from);
        unsigned long value = 0;
        if (!ParseWhole(
                text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), 0,
                0xFFFF, value))
            return false;
        out.values.push_back(static_cast<uint32_t>(value));
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

// The handler does nothing but set this flag, which is all a signal handler can do simply; Run
// tests it once per step and does the closing work itself.
volatile sig_atomic_t g_stop = 0;
void OnStopSignal(int) {
    g_stop = 1;
}

// Accepts what strtod accepts, provided it uses the whole text. The isfinite test is needed
// because strtod reads "nan", and a NaN would pass both range comparisons. `out` is written only
// on success.
bool ParseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < low || v > high)
        return false;
    out = v;
    return true;
}

// Exits with 2, so a caller can tell a bad command line from a failure while running, which gives
// 1.
[[noreturn]] void BadOption(const std::string& what) {
    std::fprintf(stderr, "glovesim : %s\n%s", what.c_str(), kUsage);
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    // Starting at 256 keeps these codes clear of character values, notably the '?' that
    // getopt_long returns for an error.
    enum {
        kLink = 256,
        kLog,
        kSeed,
        kDuration,
        kRate,
        kNoise,
        kBadCheck,
        kHigh,
        kPause,
        kUnplug,
        kReplug,
        kLinger,
        kHold,
        kValues,
        kHelp
    };
    static const option longOptions[] = {
        {"link", required_argument, nullptr, kLink},
        {"log", required_argument, nullptr, kLog},
        {"seed", required_argument, nullptr, kSeed},
        {"duration", required_argument, nullptr, kDuration},
        {"rate", required_argument, nullptr, kRate},
        {"noise", required_argument, nullptr, kNoise},
        {"bad-check", required_argument, nullptr, kBadCheck},
        {"high", required_argument, nullptr, kHigh},
        {"pause", required_argument, nullptr, kPause},
        {"unplug", required_argument, nullptr, kUnplug},
        {"replug", required_argument, nullptr, kReplug},
        {"linger", required_argument, nullptr, kLinger},
        {"hold", required_argument, nullptr, kHold},
        {"values", required_argument, nullptr, kValues},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    // Silences getopt's own messages; BadOption reports instead.
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, "", longOptions, nullptr);
        if (c == -1) break;
        const std::string arg = optarg != nullptr ? optarg : "";
        double v = 0;
        // Only for options with a required argument, where optarg is not null. It can return v
        // without a second test because BadOption does not return.
        const auto number = [&](double low, double high) {
            if (!ParseNumber(optarg, low, high, v))
                BadOption("valeur invalide pour " + std::string(argv[optind - 1]) + " : " + arg);
            return v;
        };
        switch (c) {
            case kLink:
                o.linkPath = arg;
                break;
            case kLog:
                o.logPath = arg;
                break;
            case kSeed:
                // The upper bound is 2^32 - 1, which a double holds exactly, so the cast stays in
                // range. A fraction is cut off: 1.7 gives seed 1.
                o.scenario.seed = static_cast<uint32_t>(number(0, 4294967295.0));
                break;
            case kDuration:
                o.duration = number(0, 1e9);
                break;
            case kRate:
                // The minimum of 1 matters: Send divides by the rate to get the hand's time.
                o.rate = number(1, 1e8);
                break;
            case kNoise:
                o.scenario.noiseShare = number(0, 1);
                break;
            case kBadCheck:
                o.scenario.badCheckShare = number(0, 1);
                break;
            case kHigh:
                o.scenario.highShare = number(0, 1);
                break;
            case kUnplug:
                o.unplugAt = number(0, 1e9);
                break;
            case kReplug:
                o.replugAfter = number(0, 1e9);
                break;
            case kLinger:
                o.linger = number(0, 1e9);
                break;
            // Splits at the first colon. A second colon makes the seconds part fail, since
            // ParseNumber wants the whole text used.
            case kPause: {
                const size_t colon = arg.find(':');
                Pause p{};
                if (colon == std::string::npos ||
                    !ParseNumber(arg.substr(0, colon).c_str(), 0, 1e9, p.at) ||
                    !ParseNumber(arg.substr(colon + 1).c_str(), 0, 1e9, p.seconds))
                    BadOption("--pause attend A:S, reçu : " + arg);
                o.pauses.push_back(p);
                break;
            }
            case kHold: {
                glovesim::HeldChannel held;
                if (!ParseHold(arg, held))
                    BadOption(
                        "--hold attend C=V[,V...] (canal 1 à 32, valeurs 0 à 65535), "
                        "reçu : " +
                        arg);
                // GloveStream keeps one list of values per channel, so a second entry for the same
                // channel would silently replace the first.
                for (const glovesim::HeldChannel& h : o.scenario.held)
                    if (h.channel == held.channel)
                        BadOption("--hold : canal " + std::to_string(held.channel) + " déjà tenu");
                o.scenario.held.push_back(held);
                break;
            }
            case kValues:
                if (arg == "auto") {
                    o.scenario.values = glovesim::ValueMode::kAuto;
                } else if (arg == "exact") {
                    o.scenario.values = glovesim::ValueMode::kExact;
                } else if (arg == "nudged") {
                    o.scenario.values = glovesim::ValueMode::kNudged;
                } else {
                    BadOption("--values attend auto, exact ou nudged, reçu : " + arg);
                }
                break;
            case kHelp:
                std::fputs(kUsage, stdout);
                std::exit(0);
            default:
                BadOption(std::string("option inconnue : ") + argv[optind - 1]);
        }
    }
    // getopt_long moves plain arguments behind the options, so anything left at optind is a stray
    // word wherever it was typed.
    if (optind < argc) BadOption(std::string("argument inattendu : ") + argv[optind]);
    // Tested after the loop so that the two options may come in either order.
    if (o.replugAfter && !o.unplugAt) BadOption("--replug demande --unplug");
    return o;
}

// The monotonic clock is not moved by changes to the time of day. The loop's sleep uses the same
// clock, so deadlines and measured times can be compared. The seconds are widened before the
// multiplication to avoid overflow where time_t is narrow.
int64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Two lowercase digits per byte with no separator: 0x2C gives 2 and 12, so "2c".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Records what reached the line, for the tests that compare it with what arrived.
class Log {
public:
    // An empty path counts as success and leaves file_ null, which turns Line and Flush into
    // no-ops, so callers need not ask whether a log was requested.
    bool Open(const std::string& path) {
        if (path.empty()) return true;
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) return false;
        std::fputs("# t_us offset kind ...; frame seq channel value good hex; noise|part seq hex\n",
                   file_);
        return true;
    }
    ~Log() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // The time stamp is taken here, not passed in, so call this right after the event it
    // describes. `offset` is a byte count within the current terminal.
    void Line(uint64_t offset, const std::string& rest) {
        if (file_ == nullptr) return;
        std::fprintf(file_, "%lld %llu %s\n", static_cast<long long>(NowMicros()),
                     static_cast<unsigned long long>(offset), rest.c_str());
    }
    void Flush() {
        if (file_ != nullptr) std::fflush(file_);
    }

private:
    FILE* file_ = nullptr;
};

// Owns the terminal, the stream and the log for the whole run. The stream, its item numbers and
// the line's byte count continue across a replug; offset_ and the reader state belong to one
// terminal and restart with it.
class Simulator {
public:
    explicit Simulator(const Options& options) : o_(options), stream_(options.scenario) {}

    // Returns 1 when the log, the first terminal or a later one cannot be opened, and 0 for every
    // planned end, including a signal.
    int Run() {
        if (!log_.Open(o_.logPath)) {
            std::fprintf(stderr, "glovesim : impossible d'écrire %s : %s\n", o_.logPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        std::string error;
        if (!Plug(error)) {
            std::fprintf(stderr, "glovesim : %s\n", error.c_str());
            return 1;
        }
        // The instant the device appeared, for the runs that measure how soon it is read.
        log_.Line(0, "plug " + pty_.Path());
        // Printed once the terminal and its link exist, so whoever reads the path can open it at
        // once. The flush is needed because stdout is block-buffered on a pipe. A replug's new
        // path goes to the log and stderr only.
        std::printf("%s\n", pty_.Path().c_str());
        std::fflush(stdout);

        const int64_t start = NowMicros();
        int64_t last = start;
        int64_t lastFlush = start;
        // Negative while no replug is scheduled.
        int64_t replugAt = -1;
        bool unplugged = false;
        bool paused = false;
        // An absolute deadline: sleeping until a fixed time, rather than for a fixed length, keeps
        // the work done in each step from adding up as drift.
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const char* reason = "signal";

        while (!g_stop) {
            const int64_t now = NowMicros();
            const double elapsed = (now - start) / 1e6;
            if (o_.duration && elapsed >= *o_.duration) {
                reason = "durée écoulée";
                break;
            }
            // The time condition stays true from then on; the flag makes the unplug happen once.
            if (o_.unplugAt && !unplugged && elapsed >= *o_.unplugAt) {
                unplugged = true;
                Unplug();
                if (!o_.replugAfter) {
                    reason = "débranché";
                    break;
                }
                // With --replug 2.5 this is 2500000 µs after this step. With 0 the test just below
                // succeeds in the same step.
                replugAt = now + static_cast<int64_t>(*o_.replugAfter * 1e6);
            }
            if (replugAt >= 0 && now >= replugAt) {
                replugAt = -1;
                if (!Plug(error)) {
                    std::fprintf(stderr, "glovesim : %s\n", error.c_str());
                    return 1;
                }
                log_.Line(0, "replug " + pty_.Path());
                std::fprintf(stderr, "glovesim : rebranché sur %s\n", pty_.Path().c_str());
            }

            // Overlapping windows merge, as one match is enough. Only a change of state is logged.
            bool inPause = false;
            for (const Pause& p : o_.pauses)
                inPause = inPause || (elapsed >= p.at && elapsed < p.at + p.seconds);
            if (inPause != paused) {
                paused = inPause;
                log_.Line(offset_, paused ? "pause" : "resume");
            }

            // While no terminal exists the line's clock stands still, so after a replug the stream
            // goes on from where it stopped.
            if (pty_.IsOpen()) {
                if (!WatchReader(now)) {
                    reason = "lecteur parti";
                    break;
                }
                if (!paused) {
                    // The total owed is recomputed from the accumulated time, so fractions of a
                    // byte are not lost. At 11520 bytes per second, 1 ms owes 11 bytes (11.52) and
                    // 2 ms owe 23 (23.04), so the second step sends 12.
                    lineSeconds_ += (now - last) / 1e6;
                    const auto due = static_cast<uint64_t>(std::floor(lineSeconds_ * o_.rate));
                    if (due > lineBytes_) Send(due - lineBytes_);
                }
            }
            // Moved forward in paused and unplugged steps too; otherwise the whole silence would
            // be owed at once on resuming.
            last = now;
            if (now - lastFlush >= 100000) {
                log_.Flush();
                lastFlush = now;
            }

            // The nanoseconds must stay below one second or the sleep rejects the deadline:
            // 999500000 plus 1000000 becomes 500000 with one more second.
            next.tv_nsec += 1000000;
            if (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            // A signal ends the sleep early and the loop condition then sees g_stop. An early wake
            // does no harm to the pace, since bytes come from measured time.
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            // After a stall the schedule restarts from now; the bytes owed are
            // still sent, from lineSeconds_.
            timespec real{};
            clock_gettime(CLOCK_MONOTONIC, &real);
            // Compares whole seconds only: a deadline of 10.9 reached at 12.0 restarts the
            // schedule, one of 10.0 reached at 11.9 does not. After a smaller delay the overdue
            // sleeps return at once until the deadlines catch up.
            if (real.tv_sec > next.tv_sec + 1) next = real;
        }
        if (g_stop) reason = "signal";
        // Comes before the "stop" line so that an item cut short is logged first. After an unplug
        // it finds no open terminal and returns.
        ClosePty();
        log_.Line(offset_, "stop");
        std::fprintf(stderr, "glovesim : arrêt (%s), %llu trames en file, %llu octets perdus\n",
                     reason, static_cast<unsigned long long>(framesQueued_),
                     static_cast<unsigned long long>(bytesDropped_));
        return 0;
    }

private:
    // The item being sent, kept between calls to Send because the bytes due rarely end on an
    // item's last byte. The accepted bytes number at most `scheduled`, which is at most the item's
    // size.
    struct Pending {
        StreamItem item;
        uint64_t seq = 0;  // position in the line's stream of items, dropped ones included
        // Bytes whose turn on the line has passed, whether taken or lost.
        size_t scheduled = 0;
        // The bytes the terminal took, in order. They may have a gap: a loss in one Send can be
        // followed by accepted bytes of the same item in the next.
        std::vector<uint8_t> accepted;
    };

    // Makes the terminal, then the link, and closes the terminal again if the link fails, so a
    // failure leaves nothing open.
    bool Plug(std::string& error) {
        if (!pty_.Open(error)) return false;
        if (!o_.linkPath.empty() && !glovesim::PointLink(o_.linkPath, pty_.Path(), error)) {
            pty_.Close();
            return false;
        }
        // Clearing readerSeen_ with the rest means --linger does not run on a new terminal until a
        // reader has opened it.
        offset_ = 0;
        refusing_ = false;
        readerSeen_ = false;
        readerPresent_ = false;
        std::fprintf(stderr, "glovesim : flux sur %s%s%s\n", pty_.Path().c_str(),
                     o_.linkPath.empty() ? "" : ", lien ", o_.linkPath.c_str());
        return true;
    }

    // The item in flight is cut where the line stopped.
    void ClosePty() {
        if (!pty_.IsOpen()) return;
        // An item still in flight has bytes unsent, so this logs a "part" line, or nothing if no
        // byte was taken. Dropping it afterwards makes the next terminal begin with a whole item.
        if (current_) Finish(*current_);
        current_.reset();
        // Removed before the close, so the link does not name a terminal that is gone. RemoveLink
        // leaves it alone if it has since been pointed elsewhere.
        if (!o_.linkPath.empty()) glovesim::RemoveLink(o_.linkPath, pty_.Path());
        pty_.Close();
    }

    void Unplug() {
        ClosePty();
        // offset_ still holds the closed terminal's final count, since only Plug resets it.
        log_.Line(offset_, "unplug");
        log_.Flush();
        std::fprintf(stderr, "glovesim : débranché\n");
    }

    // False once a reader that had come has been away longer than --linger.
    bool WatchReader(int64_t now) {
        const bool present = pty_.ReaderPresent();
        if (present != readerPresent_) {
            readerPresent_ = present;
            log_.Line(offset_, present ? "reader" : "noreader");
            std::fprintf(stderr, "glovesim : %s\n", present ? "lecteur connecté" : "lecteur parti");
            if (present) readerSeen_ = true;
            absentSince_ = now;
        }
        // With --linger 10, a departure seen at 5 s makes this false from 15 s on. With 0 it is
        // false in the very step that notices the departure.
        return present || !readerSeen_ || now - absentSince_ < o_.linger * 1e6;
    }

    // Puts `count` bytes on the line: into the terminal while a reader is there and
    // the terminal has room, dropped otherwise, as an unread UART drops them.
    void Send(uint64_t count) {
        // Lasts for this call only: after one short write the remaining bytes due are lost without
        // another try, and the next call tries again.
        bool full = !readerPresent_;
        while (count > 0) {
            // Items are drawn even when nobody reads, so the hand and the item numbers move on and
            // a late reader joins the stream midway.
            if (!current_) {
                // The hand moves on the line's own clock, so a seed gives one stream.
                current_ =
                    Pending{stream_.Next(static_cast<double>(lineBytes_) / o_.rate), seq_++, 0, {}};
            }
            Pending& p = *current_;
            // With 11 bytes due and 6-byte frames, the first pass sends 6 and the second 5; the
            // last byte waits for the next call. Items are never empty and finished ones are
            // cleared, so n is at least 1 and the loop ends.
            const size_t n = std::min<uint64_t>(count, p.item.bytes.size() - p.scheduled);
            const uint8_t* slice = p.item.bytes.data() + p.scheduled;
            const size_t took = full ? 0 : pty_.Write(slice, n);
            if (!full && took < n) {
                // Logged once each time the terminal's queue fills, for the tests that
                // wait for it.
                if (!refusing_) log_.Line(offset_ + took, "full");
                // Outlives the call, so a queue that stays full gives one "full" line. It is
                // cleared when a slice next fits completely.
                refusing_ = true;
            } else if (!full && took == n) {
                refusing_ = false;
            }
            if (took < n) full = true;
            // If 4 of 6 bytes are taken, accepted and offset_ grow by 4, bytesDropped_ by 2, and
            // scheduled and lineBytes_ by 6. lineBytes_ thus stays the sum of bytes taken and lost
            // over all terminals.
            p.accepted.insert(p.accepted.end(), slice, slice + took);
            offset_ += took;
            bytesDropped_ += n - took;
            p.scheduled += n;
            lineBytes_ += n;
            count -= n;
            // p refers into current_, so Finish must run before the reset.
            if (p.scheduled == p.item.bytes.size()) {
                Finish(p);
                current_.reset();
            }
        }
    }

    // An item lost entirely gets no line; it shows only as a jump in the item numbers. Channel 3
    // at value 500 has check byte 503 % 255 = 248, so as item 7 it is logged as "frame 7 3 500 1
    // 032c01f4f800".
    void Finish(const Pending& p) {
        if (p.accepted.empty()) return;
        const std::string seq = std::to_string(p.seq) + " ";
        // Covers frames and noise alike, so framesQueued_ counts only frames taken whole.
        if (p.accepted.size() < p.item.bytes.size()) {
            log_.Line(offset_, "part " + seq + Hex(p.accepted));
        } else if (p.item.kind == StreamItem::kFrame) {
            ++framesQueued_;
            log_.Line(offset_, "frame " + seq + std::to_string(p.item.channel) + " " +
                                   std::to_string(p.item.value) + " " +
                                   (p.item.goodCheck ? "1 " : "0 ") + Hex(p.accepted));
        } else {
            log_.Line(offset_, "noise " + seq + Hex(p.accepted));
        }
    }

    Options o_;
    GloveStream stream_;
    Pty pty_;
    Log log_;
    std::optional<Pending> current_;
    // Time the line has been running, without pauses or unplugged periods.
    double lineSeconds_ = 0;
    uint64_t lineBytes_ = 0;
    uint64_t offset_ = 0;  // bytes the current terminal took
    uint64_t seq_ = 0;
    uint64_t framesQueued_ = 0;
    uint64_t bytesDropped_ = 0;
    bool readerSeen_ = false;
    bool readerPresent_ = false;
    bool refusing_ = false;  // the terminal's queue is full
    // Time of the last change in reader presence, in µs; not consulted until a reader has been
    // seen.
    int64_t absentSince_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    // With the default action, writing to a closed pipe on stdout or stderr would end the process
    // before the link is removed.
    signal(SIGPIPE, SIG_IGN);
    // Installed before Run creates the link, so a stop signal leads through ClosePty. One that
    // arrives while the terminal is being opened stays in g_stop, and the loop is then skipped.
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    Simulator simulator(options);
    return simulator.Run();
}

// The command line and CHIROLAB_OSC, read before any window: what runs, what is printed
// and what is refused with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartOptions.h"

namespace {

// Puts the program name in front, as in argv, so the cases list only what follows it. The list is
// taken by value, so the insertion leaves the caller's case unchanged. The variable plays the part
// of CHIROLAB_OSC, with nullptr for unset.
StartOptions Parse(std::vector<std::string> arguments, const char* variable = nullptr) {
    arguments.insert(arguments.begin(), "Chirolab");
    return ParseStartOptions(arguments, variable);
}

TEST(StartOptions, NothingGivenRunsWithoutOsc) {
    const StartOptions options = Parse({});
    EXPECT_EQ(options.action, StartOptions::Action::Run);
    EXPECT_FALSE(options.osc);
    EXPECT_TRUE(options.text.empty());
    EXPECT_FALSE(Parse({}, "").osc) << "an empty CHIROLAB_OSC counts as unset";
}

// Each row gives a command line and an environment value, then the four settings that must come
// out of them.
TEST(StartOptions, TheOscDestinationFromTheOptionOrTheEnvironment) {
    struct Case {
        std::vector<std::string> arguments;
        const char* variable;
        const char* host;
        uint16_t port;
        // -1 is what the settings hold when no --osc-ttl was given, so that 0 remains a value one
        // can ask for.
        int ttl;
        const char* interfaceName;
    } cases[] = {
        {{"--osc", "127.0.0.1:9000"}, nullptr, "127.0.0.1", 9000, -1, ""},
        {{"--osc=[::1]:9001"}, nullptr, "::1", 9001, -1, ""},
        {{}, "studio.example:57120", "studio.example", 57120, -1, ""},
        // The option wins over the environment, even over a faulty one.
        {{"--osc", "10.0.0.2:1"}, "not an address", "10.0.0.2", 1, -1, ""},
        {{"--osc", "239.1.2.3:7000", "--osc-ttl", "0"}, nullptr, "239.1.2.3", 7000, 0, ""},
        {{"--osc-ttl=255", "--osc-iface", "lo"}, "239.1.2.3:7000", "239.1.2.3", 7000, 255, "lo"},
        // Given twice: the last one holds.
        {{"--osc", "a:1", "--osc", "b:2"}, nullptr, "b", 2, -1, ""},
        {{"--osc", "a:1", "--osc-ttl", "3"}, nullptr, "a", 1, 3, ""},
    };
    for (const Case& c : cases) {
        const StartOptions options = Parse(c.arguments, c.variable);
        // A refused line stops the test here and prints the parser's message, which tells more
        // than a missing destination would.
        ASSERT_EQ(options.action, StartOptions::Action::Run) << options.text;
        // Must be an ASSERT: the lines below dereference osc.
        ASSERT_TRUE(options.osc);
        EXPECT_EQ(options.osc->destination.host, c.host);
        EXPECT_EQ(options.osc->destination.port, c.port);
        EXPECT_EQ(options.osc->sender.ttl, c.ttl);
        EXPECT_EQ(options.osc->sender.interfaceName, c.interfaceName);
    }
}

// Both options only refine a destination. Without one from --osc or the environment the program
// still runs, with no error and with osc left empty.
TEST(StartOptions, TheTimeToLiveAndInterfaceAloneAskForNoOsc) {
    const StartOptions options = Parse({"--osc-ttl", "2", "--osc-iface", "eth0"});
    EXPECT_EQ(options.action, StartOptions::Action::Run);
    EXPECT_FALSE(options.osc);
}

// Help and version are decided after the whole line is read: an --osc before them changes nothing,
// and "-v -h" gives the help, not the version.
TEST(StartOptions, HelpAndVersionPrintAndEnd) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"--osc", "a:1", "--help"}, {"-v", "-h"}}) {
        const StartOptions options = Parse(arguments);
        EXPECT_EQ(options.action, StartOptions::Action::Help) << arguments[0];
        EXPECT_EQ(options.text, HelpText());
    }
    // A faulty environment does not keep the help from showing.
    EXPECT_EQ(Parse({"--help"}, "pas une adresse").action, StartOptions::Action::Help);
    // The faulty environment value is passed over for the version just as for the help.
    EXPECT_EQ(Parse({"-v"}, "pas une adresse").action, StartOptions::Action::Version);
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"-v"}, {"--version"}, {"--osc=a:1", "-v"}}) {
        const StartOptions options = Parse(arguments);
        EXPECT_EQ(options.action, StartOptions::Action::Version) << arguments[0];
        EXPECT_EQ(options.text, std::string("Chirolab version ") + CHIROLAB_VERSION + "\n");
    }
    // Pins the number itself, since the check above follows any value of the macro. Raising the
    // version means changing this literal too.
    EXPECT_EQ(std::string(CHIROLAB_VERSION), "1.1");
}

TEST(StartOptions, TheHelpListsEveryOptionAndTheVariableInFrench) {
    const std::string help = HelpText();
    for (const char* part : {"Utilisation : Chirolab [options]", "--osc HÔTE:PORT", "--osc-ttl N",
                             "--osc-iface NOM", "-h, --help", "-v, --version", "CHIROLAB_OSC",
                             "[::1]:9000", "multicast", "TACTILINK_COM1"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // Lines fit a terminal of 80 columns.
    size_t start = 0;
    // Takes one line at a time without its newline. After the text's last newline, start equals
    // size() and the loop ends.
    while (start < help.size()) {
        const size_t end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        size_t columns = 0;
        // Counts the bytes that do not have the form 10xxxxxx, thus one per character: "HÔTE" is 5
        // bytes but 4 columns.
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;  // UTF-8 characters
        EXPECT_LE(columns, 80u) << line;
        start = end + 1;
    }
}

// Each row has one fault, and the message must quote the faulty part. The port 70000 is above
// 65535, the time to live 256 is one above the accepted 255, and "sixteen-letters!" has 16
// characters where a Linux interface name has at most 15.
TEST(StartOptions, AFaultyLineIsRefusedInFrench) {
    struct Case {
        std::vector<std::string> arguments;
        const char* variable;
        // A fragment to be found in the text, not the whole text. Some rows stop in the middle of
        // the reason, so the rest of the wording may change freely.
        const char* message;
    } cases[] = {
        {{"--bogus"}, nullptr, "option inconnue « --bogus »"},
        {{"--bogus=3"}, nullptr, "option inconnue « --bogus »"},
        {{"-x"}, nullptr, "option inconnue « -x »"},
        {{"-osc", "a:1"}, nullptr, "option inconnue « -osc »"},
        {{"--OSC", "a:1"}, nullptr, "option inconnue « --OSC »"},
        {{"--osc"}, nullptr, "valeur manquante après « --osc »"},
        {{"--osc-ttl"}, nullptr, "valeur manquante après « --osc-ttl »"},
        {{"--help=yes"}, nullptr, "l'option « --help » ne prend pas de valeur"},
        {{"extra"}, nullptr, "argument inattendu « extra »"},
        {{"--", "--osc"}, nullptr, "argument inattendu « --osc »"},
        {{"--osc", "::1:9000"}, nullptr, "adresse OSC incorrecte « ::1:9000 » : une adresse IPv6"},
        {{"--osc="}, nullptr, "adresse OSC incorrecte «  » : adresse vide"},
        {{"--osc", "host:70000"}, nullptr, "adresse OSC incorrecte « host:70000 » : port"},
        {{}, "host", "CHIROLAB_OSC : adresse OSC incorrecte « host » : port manquant"},
        {{"--osc-ttl", "256"}, nullptr, "durée de vie incorrecte « 256 »"},
        {{"--osc-ttl", "-1"}, nullptr, "durée de vie incorrecte « -1 »"},
        {{"--osc-ttl", "1.5"}, nullptr, "durée de vie incorrecte « 1.5 »"},
        {{"--osc-ttl="}, nullptr, "durée de vie incorrecte «  »"},
        {{"--osc-iface", "a/b"}, nullptr, "nom d'interface incorrect « a/b »"},
        {{"--osc-iface", "sixteen-letters!"}, nullptr, "nom d'interface incorrect"},
        {{"--osc-iface="}, nullptr, "nom d'interface incorrect «  »"},
        // A fault wins over asking for help.
        {{"--help", "--bogus"}, nullptr, "option inconnue « --bogus »"},
        {{"-h", "--osc", "nope"}, nullptr, "adresse OSC incorrecte « nope »"},
    };
    for (const Case& c : cases) {
        const StartOptions options = Parse(c.arguments, c.variable);
        EXPECT_EQ(options.action, StartOptions::Action::Error) << c.message;
        // rfind from position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(options.text.rfind("Chirolab : ", 0), 0u) << options.text;
        EXPECT_NE(options.text.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << options.text;
        // Whatever the fault, the text also names the command that shows the help.
        EXPECT_NE(options.text.find("Chirolab --help"), std::string::npos);
        EXPECT_EQ(options.text.back(), '\n');
        // An error hands over no destination, so a caller cannot start sending from a refused
        // line.
        EXPECT_FALSE(options.osc);
    }
    // The status is part of what scripts see, hence the literal and not only the constant.
    EXPECT_EQ(kUsageErrorStatus, 2);
}

}  // namespace

/*
 * Turns the arguments and the CHIROLAB_OSC value into one StartOptions that tells the caller what
 * to do. ParseStartOptions first rejects a malformed line, then checks the OSC values, then
 * answers help or version, and only then looks at the environment. The first fault found ends the
 * work through Failed, so an Error result carries one reason and no OSC settings. Nothing is
 * printed here; the texts are returned.
 */
#include "StartOptions.h"

#include <cctype>

#include "CommandLine.h"

namespace {

// The flag tells whether the option takes a value. Spellings of one option share an entry, and
// ParseStartOptions asks for it by the first of them.
const std::vector<ui::CommandLineOption>& Options() {
    static const std::vector<ui::CommandLineOption> options = {
        {{"osc"}, true},        {{"osc-ttl"}, true},       {{"osc-iface"}, true},
        {{"h", "help"}, false}, {{"v", "version"}, false},
    };
    return options;
}

// Adds the program's name, the full stop and the hint about --help, so a reason is passed without
// final punctuation.
StartOptions Failed(const std::string& reason) {
    StartOptions options;
    options.action = StartOptions::Action::Error;
    options.text =
        "Chirolab : " + reason + ".\nVoir « Chirolab --help » pour la liste des options.\n";
    return options;
}

// Called only when line.error is not None; the default branch gives a general text for an error
// without a case of its own.
std::string CommandLineFault(const ui::CommandLine& line) {
    using Error = ui::CommandLine::Error;
    switch (line.error) {
        case Error::UnknownOption:
            return "option inconnue « " + line.errorSubject + " »";
        case Error::MissingValue:
            return "valeur manquante après « " + line.errorSubject + " »";
        case Error::UnexpectedValue:
            return "l'option « " + line.errorSubject + " » ne prend pas de valeur";
        default:
            return "ligne de commande incorrecte (" + line.errorSubject + ")";
    }
}

bool ParseTtl(const std::string& text, int& ttl) {
    // At most three characters keeps std::stoi far from overflow, and the digit test below rules
    // out signs and blanks, so it cannot throw. "064" passes and gives 64.
    if (text.empty() || text.size() > 3) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    ttl = std::stoi(text);
    // ttl is already written when the range test fails: "256" stores 256 and returns false. The
    // caller must then discard the settings, as ParseStartOptions does by returning Failed.
    return ttl <= 255;
}

// An interface name as the system takes it: 1 to 15 characters, no blank or '/'.
bool ValidInterfaceName(const std::string& name) {
    if (name.empty() || name.size() > 15) return false;
    for (char c : name)
        if (c == '/' || std::isspace(static_cast<unsigned char>(c)) ||
            !std::isprint(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string>& arguments, const char* oscVariable) {
    const ui::CommandLine line = ui::ParseCommandLine(Options(), arguments);
    if (line.error != ui::CommandLine::Error::None) return Failed(CommandLineFault(line));
    // No positional argument is accepted; only the first one is named in the message.
    if (!line.positional.empty())
        return Failed("argument inattendu « " + line.positional.front() + " »");

    // The line's own values are checked first: a faulty option wins over everything.
    OscSettings osc;
    std::string reason;
    const bool oscGiven = line.IsSet("osc");
    // The destination is parsed only when --osc was given; reason then holds the parser's
    // explanation if it fails.
    if (oscGiven && !osc::ParseDestination(line.Value("osc"), osc.destination, reason))
        return Failed("adresse OSC incorrecte « " + line.Value("osc") + " » : " + reason);
    // Checked even when no destination is given: "--osc-ttl 300" alone is an error, while
    // "--osc-ttl 5" alone is accepted and has no effect.
    if (line.IsSet("osc-ttl") && !ParseTtl(line.Value("osc-ttl"), osc.sender.ttl))
        return Failed("durée de vie incorrecte « " + line.Value("osc-ttl") +
                      " » (--osc-ttl : un nombre de 0 à 255)");
    if (line.IsSet("osc-iface")) {
        osc.sender.interfaceName = line.Value("osc-iface");
        if (!ValidInterfaceName(osc.sender.interfaceName))
            return Failed("nom d'interface incorrect « " + osc.sender.interfaceName +
                          " » (--osc-iface)");
    }

    // Asking for help or the version wins over running, and over the environment.
    StartOptions options;
    // Tested before the version, so "-v -h" shows the help.
    if (line.IsSet("h")) {
        options.action = StartOptions::Action::Help;
        options.text = HelpText();
        return options;
    }
    if (line.IsSet("v")) {
        options.action = StartOptions::Action::Version;
        options.text = std::string("Chirolab version ") + CHIROLAB_VERSION + "\n";
        return options;
    }

    // The variable counts only without --osc, and a faulty one is then not even parsed. Coming
    // after the help and version returns, it cannot keep those from working. The null test must
    // precede the dereference.
    if (!oscGiven && oscVariable && *oscVariable) {
        if (!osc::ParseDestination(oscVariable, osc.destination, reason))
            return Failed("CHIROLAB_OSC : adresse OSC incorrecte « " + std::string(oscVariable) +
                          " » : " + reason);
        // osc already holds the TTL and interface from the command line, so these also apply to a
        // destination taken from the environment. With neither source, options.osc stays empty and
        // the program runs without OSC output.
        options.osc = osc;
    } else if (oscGiven) {
        options.osc = osc;
    }
    return options;
}

// This text is written by hand, not derived from Options(), so a new option has to be added in
// both places.
std::string HelpText() {
    return "Utilisation : Chirolab [options]\n"
           "Console du gant de données : les 24 entrées en direct, l'enregistrement d'une\n"
           "entrée, la calibration des articulations et la main 3D.\n"
           "\n"
           "Options :\n"
           "  --osc HÔTE:PORT    envoie en direct, en OSC sur UDP, les valeurs des 24 canaux\n"
           "                     et les angles des articulations à HÔTE:PORT ; HÔTE est un\n"
           "                     nom, une adresse IPv4, une adresse IPv6 entre crochets\n"
           "                     ([::1]:9000) ou un groupe multicast (239.1.2.3:9000)\n"
           "  --osc-ttl N        durée de vie (TTL) des paquets OSC, de 0 à 255 ; 1 par\n"
           "                     défaut pour un groupe multicast\n"
           "  --osc-iface NOM    interface réseau des envois multicast (lo, eth0...) ; par\n"
           "                     défaut celle de la route vers le groupe\n"
           "  -h, --help         affiche cette aide et quitte\n"
           "  -v, --version      affiche la version et quitte\n"
           "\n"
           "Environnement :\n"
           "  CHIROLAB_OSC=HÔTE:PORT          destination OSC quand --osc est absent\n"
           "  TACTILINK_COM1, TACTILINK_COM2  périphériques de COM1 et COM2 (sinon\n"
           "                                  /dev/ttyS0 et /dev/ttyS1), avant le fichier\n"
           "                                  de configuration\n"
           "\n"
           "Fichier de configuration (lu, jamais écrit) :\n"
           "  $XDG_CONFIG_HOME/chirolab/chirolab.conf (~/.config/chirolab/chirolab.conf),\n"
           "  section [ports], clés COM1 et COM2 : les périphériques de COM1 et COM2\n";
}

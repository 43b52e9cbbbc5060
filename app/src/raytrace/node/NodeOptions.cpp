/*
 * Reads the node's command line as pairs of option and value, writing each checked value straight
 * into the struct over its default. The first bad pair ends the parse with a reason, and the
 * members set before it keep their new values. The allowed networks are held as text and parsed
 * last, so that the default and a given list take the same path.
 */
#include "raytrace/node/NodeOptions.h"

#include "raytrace/plugin/core/LumoAddress.h"
#include "raytrace/plugin/core/LumoWire.h"

#include <unistd.h>

#include <fstream>

namespace ka::lumo {

const char* NodeOptions::Usage()
{
    return "usage: zuno-render-node [--listen ADDRESS:PORT] [--name NAME] [--allow CIDR[,CIDR...]] [--threads N]\n"
           "                        [--idle SECONDS] [--secret-file FILE] [--rate-window SECONDS] [--rate-floor BYTES]\n"
           "  --listen  the address and port to listen on (127.0.0.1:6789)\n"
           "  --name    the name the node reports (the host's name)\n"
           "  --allow   the networks whose peers are served (127.0.0.0/8)\n"
           "  --threads the threads a pass renders on (all cores)\n"
           "  --idle    seconds a peer may send or read nothing before it is dropped (120)\n"
           "  --secret-file  a file whose first line is the secret the program must give\n"
           "            (set the same one in the program's ray-tracer set-up)\n"
           "  --rate-window, --rate-floor  a peer sending a message at under FLOOR bytes a second\n"
           "            over every WINDOW seconds of it is dropped (10 s, 1024 bytes)\n";
}

bool NodeOptions::Parse(const std::vector<std::string>& arguments, std::string* error)
{
    std::string allowText = "127.0.0.0/8";
    char host[256] = {};
    // One byte less than the zeroed buffer is offered, so a host name cut to fit still ends in a
    // zero. A later --name replaces it.
    name = ::gethostname(host, sizeof host - 1) == 0 ? host : "render node";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Checked before the value is looked for, so a misspelt last option is reported as unknown
        // and not as lacking a value. It also leaves --allow as the sole case for the final else
        // below.
        if (option != "--listen" && option != "--name" && option != "--allow" && option != "--threads" &&
            option != "--idle" && option != "--secret-file" && option != "--rate-window" && option != "--rate-floor") {
            *error = "unknown option \"" + option + "\"";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            *error = option + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like: "--name --idle" names the node
        // "--idle".
        const std::string& value = arguments[++i];
        if (option == "--listen") {
            const std::size_t colon = value.rfind(':');
            // Port 0 lets the system choose (the node logs the port it got).
            const bool anyPort = colon != std::string::npos && value.substr(colon + 1) == "0";
            if (colon == std::string::npos || !ParseIpv4(value.substr(0, colon), &address) ||
                (!anyPort && !ParsePort(value.substr(colon + 1), &port))) {
                *error = "--listen \"" + value + "\" is not ADDRESS:PORT (four parts 0-255, port 1 to 65535)";
                return false;
            }
            // ParsePort was skipped for "0", so port still holds the default or an earlier
            // --listen's value.
            if (anyPort)
                port = 0;
        } else if (option == "--name") {
            if (value.size() > wire::kMaxName) {
                *error = "--name is longer than " + std::to_string(wire::kMaxName) + " bytes";
                return false;
            }
            name = value;
        } else if (option == "--threads") {
            // At most four digits reach std::stoi, so it cannot overflow. 0 is refused here; all
            // cores is had by leaving the option out.
            if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1) {
                *error = "--threads \"" + value + "\" is not a count from 1";
                return false;
            }
            threads = std::stoi(value);
        } else if (option == "--idle" || option == "--rate-window") {
            if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1) {
                *error = option + " \"" + value + "\" is not a count of seconds from 1";
                return false;
            }
            (option == "--idle" ? idleSeconds : rateWindowSeconds) = std::stoi(value);
        } else if (option == "--rate-floor") {
            // Nine digits, up to 999999999, still fit a 32-bit int.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1) {
                *error = "--rate-floor \"" + value + "\" is not a count of bytes from 1";
                return false;
            }
            rateFloor = std::stoi(value);
        } else if (option == "--secret-file") {
            std::ifstream file(value);
            std::string line;
            // An empty file fails here, as getline reads nothing; a file with a blank first line
            // passes and is caught by the length check below.
            if (!file || !std::getline(file, line)) {
                *error = "--secret-file \"" + value + "\" cannot be read";
                return false;
            }
            // getline strips only the newline, so a file with CRLF line ends would otherwise leave
            // a carriage return in the secret.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // An empty secret means that none is asked for, so a blank line must be an error
            // rather than switch the check off.
            if (line.empty() || line.size() > wire::kMaxSecret) {
                *error = "--secret-file \"" + value + "\" holds no secret of 1 to " + std::to_string(wire::kMaxSecret) +
                         " bytes on its first line";
                return false;
            }
            secret = line;
        } else {
            allowText = value;
        }
    }
    // A repeated --allow replaces the one before, and only the last is checked.
    return allow.Parse(allowText, error);
}

} // namespace ka::lumo

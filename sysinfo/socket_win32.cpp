// Windows Sockets and host on Windows: WSAStartup with the requested version,
// gethostname and gethostbyname, WSACleanup.
#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

// The length is bounded by size, so a buffer filled to its last byte without a NUL is not read
// past its end.
std::string FixedText(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

class WindowsSocketSource : public SocketSource {
public:
    bool Startup(std::uint16_t versionRequested, SocketLayerData& data) override {
        WSADATA wsa;
        std::memset(&wsa, 0, sizeof wsa);
        // WSAStartup returns its error directly. On failure data is left as it was and no
        // WSACleanup is due.
        if (WSAStartup(versionRequested, &wsa) != 0) return false;
        data = SocketLayerData{};
        data.Version = wsa.wVersion;
        data.HighVersion = wsa.wHighVersion;
        data.Description = FixedText(wsa.szDescription, sizeof wsa.szDescription);
        data.SystemStatus = FixedText(wsa.szSystemStatus, sizeof wsa.szSystemStatus);
        data.MaxSockets = wsa.iMaxSockets;
        data.MaxUdpDatagram = wsa.iMaxUdpDg;
        return true;
    }

    // Balances one successful Startup; Winsock counts the two calls against each other.
    void Cleanup() override { WSACleanup(); }

    bool GetHostName(std::string& name) override {
        char buffer[128] = {};
        if (gethostname(buffer, sizeof buffer) != 0) return false;
        name = FixedText(buffer, sizeof buffer);
        return true;
    }

    bool GetHostAddresses(const std::string& name, std::vector<HostAddress>& addresses) override {
        addresses.clear();
        // The hostent belongs to Winsock: it must not be freed, and a later call on this thread
        // may overwrite it, so the addresses are copied out below.
        const hostent* host = gethostbyname(name.c_str());
        if (host == nullptr) return false;
        // The list ends with a null pointer.
        for (char** entry = host->h_addr_list; entry != nullptr && *entry != nullptr; ++entry) {
            // The bytes are in network order, so the first one is the leftmost number of the
            // dotted text.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(*entry);
            addresses.emplace_back(bytes, bytes + host->h_length);
        }
        return true;
    }
};

}  // namespace

// The Linux source file defines the same function, so a build can link only one of the two.
std::shared_ptr<SocketSource> MakeRealSocketSource() { return std::make_shared<WindowsSocketSource>(); }

}  // namespace sysinfo

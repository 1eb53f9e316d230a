// Socket layer and host on Linux. There is no start-up and no version of the
// socket layer; what has a counterpart comes from the system (a description
// of the socket layer, the open-file limit, the largest UDP payload), the
// rest stays unknown.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

// 65535 less the IPv4 and UDP headers.
constexpr std::uint16_t kMaxUdpPayload = 65507;

class LinuxSocketSource : public SocketSource {
public:
    bool Startup(std::uint16_t, SocketLayerData& data) override
    {
        data = SocketLayerData{};
        utsname names{};
        std::string description = "Linux socket layer";
        if (uname(&names) == 0)
            description += std::string(" (kernel ") + names.release + ")";
        data.Description = description;

        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            const rlim_t open = limit.rlim_cur;
            data.MaxSockets = static_cast<std::uint16_t>(open == RLIM_INFINITY || open > 65535 ? 65535 : open);
        }
        data.MaxUdpDatagram = kMaxUdpPayload;
        return true;
    }

    void Cleanup() override {}

    bool GetHostName(std::string& name) override
    {
        char buffer[128] = {};
        if (gethostname(buffer, sizeof buffer - 1) != 0)
            return false;
        name = buffer;
        return true;
    }

    bool GetHostAddresses(const std::string& name, std::vector<HostAddress>& addresses) override
    {
        addresses.clear();
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;   // one entry per address, not one per socket type
        addrinfo* list = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0)
            return false;
        for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family != AF_INET || entry->ai_addr == nullptr)
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address->sin_addr.s_addr);
            addresses.emplace_back(bytes, bytes + 4);
        }
        freeaddrinfo(list);
        return true;
    }
};

}  // namespace

std::shared_ptr<SocketSource> MakeRealSocketSource()
{
    return std::make_shared<LinuxSocketSource>();
}

}  // namespace sysinfo

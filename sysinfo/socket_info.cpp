/*
 * Turns what a socket source reports into display texts. The constructors end in Refresh, which
 * starts the socket layer, converts its optional values, runs LookupHost while the layer is still
 * up and then cleans up. The getters in the header return the stored texts, so nothing is queried
 * again until the next Refresh or LookupHost.
 */
#include "sysinfo/socket_info.h"

namespace sysinfo {

namespace {

const char* const kUnknown = "Unknown";

// The low byte is the major number and comes first: 0x0102 gives 2 and then 1, so "2.1".
std::string VersionText(const std::optional<std::uint16_t>& word) {
    if (!word) return kUnknown;
    return std::to_string(*word & 0xFF) + "." + std::to_string((*word >> 8) & 0xFF);
}

// A value of 0 is a known value and gives "0"; only an absent one gives "Unknown".
std::string NumberText(const std::optional<std::uint16_t>& value) {
    return value ? std::to_string(*value) : std::string(kUnknown);
}

std::string AddressText(const HostAddress& address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) text += ".";
        text += std::to_string(address[i]);
    }
    return text;
}

}  // namespace

SocketInfo::SocketInfo(const int& major, const int& minor) : SocketInfo(major, minor, MakeRealSocketSource()) {}

SocketInfo::SocketInfo(const int& major, const int& minor, std::shared_ptr<SocketSource> source)
    : Source(std::move(source)) {
    Refresh(major, minor);
}

SocketInfo& SocketInfo::operator=(const SocketInfo& other) {
    Assign(other);
    return *this;
}

// Source is not taken over: the target keeps its own for a later Refresh, while a copy-constructed
// object shares the pointer.
void SocketInfo::Assign(const SocketInfo& other) {
    if (&other == this) return;
    Version = other.Version;
    HighVersion = other.HighVersion;
    Description = other.Description;
    SystemStatus = other.SystemStatus;
    MaxSockets = other.MaxSockets;
    IpAddress = other.IpAddress;
    HostName = other.HostName;
    MaxUdpDatagram = other.MaxUdpDatagram;
}

void SocketInfo::Refresh(const int& major, const int& minor) {
    // Same layout as VersionText reads: major 2 and minor 1 give 0x0102.
    const auto requested = static_cast<std::uint16_t>((major & 0xFF) | ((minor & 0xFF) << 8));
    SocketLayerData data;
    if (!Source || !Source->Startup(requested, data)) {
        Version = kUnknown;
        HighVersion = kUnknown;
        Description = kUnknown;
        SystemStatus = kUnknown;
        MaxSockets = kUnknown;
        MaxUdpDatagram = kUnknown;
        return;
    }

    Version = VersionText(data.Version);
    HighVersion = VersionText(data.HighVersion);
    Description = data.Description ? *data.Description : std::string(kUnknown);
    SystemStatus = data.SystemStatus ? *data.SystemStatus : std::string(kUnknown);
    MaxSockets = NumberText(data.MaxSockets);
    MaxUdpDatagram = NumberText(data.MaxUdpDatagram);

    // Must stay between Startup and Cleanup, because the Windows host calls work only while
    // Winsock is started.
    LookupHost();
    Source->Cleanup();
}

// Name and address are stored together, so a name for which no address is found is not kept.
void SocketInfo::LookupHost() {
    std::string name;
    if (Source && Source->GetHostName(name)) {
        std::vector<HostAddress> addresses;
        if (Source->GetHostAddresses(name, addresses)) {
            // Every address replaces the one before: the last one stands.
            for (const HostAddress& address : addresses) {
                IpAddress = AddressText(address);
                HostName = name;
            }
        }
    }
    if (IpAddress.empty()) IpAddress = kUnknown;
    if (HostName.empty()) HostName = kUnknown;
}

}  // namespace sysinfo

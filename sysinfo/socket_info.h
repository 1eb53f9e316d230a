// The socket layer and the local host: versions, description, limits, host
// name and one IPv4 address, all as texts.
#pragma once

#include <memory>
#include <string>

#include "sysinfo/system_sources.h"

namespace sysinfo {

class SocketInfo {
public:
    // Requests the version major.minor (only the low byte of each counts).
    SocketInfo(const int& major, const int& minor);
    SocketInfo(const int& major, const int& minor, std::shared_ptr<SocketSource> source);
    SocketInfo(const SocketInfo&) = default;
    SocketInfo& operator=(const SocketInfo& other);
    virtual ~SocketInfo() = default;

    virtual std::string GetVersion() const { return Version; }
    virtual std::string GetHighVersion() const { return HighVersion; }
    virtual std::string GetDescription() const { return Description; }
    virtual std::string GetSystemStatus() const { return SystemStatus; }
    virtual std::string GetMaxSockets() const { return MaxSockets; }
    virtual std::string GetIpAddress() const { return IpAddress; }
    virtual std::string GetHostName() const { return HostName; }
    virtual std::string GetMaxUdpDatagram() const { return MaxUdpDatagram; }
    virtual void Assign(const SocketInfo& other);
    // Sets the IP address and host name texts ("Unknown" when not found).
    virtual void LookupHost();
    // Starts the socket layer, takes its values, looks up the host, cleans up.
    virtual void Refresh(const int& major, const int& minor);

private:
    std::string Version;
    std::string HighVersion;
    std::string Description;
    std::string SystemStatus;
    std::string MaxSockets;
    std::string IpAddress;
    std::string HostName;
    std::string MaxUdpDatagram;
    std::shared_ptr<SocketSource> Source;
};

}  // namespace sysinfo

/*
 * Feeds SocketInfo from a fake socket source and checks the texts it makes of the answers.
 * Constructing the object or calling Refresh runs one query: startup, host name, host lookup,
 * cleanup. The fake records these calls and the requested version word, while the object keeps the
 * resulting texts. A test therefore sets up the fake before the query it is meant to affect. The
 * failure tests tell apart a failed startup, a failed first lookup and a lookup that fails on a
 * later refresh.
 */
#include <gtest/gtest.h>

#include "sysinfo/socket_info.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeSocket;

// Shared ownership lets a test hand the fake to SocketInfo and still read its records or change
// its answers afterwards.
std::shared_ptr<FakeSocket> Winsock() {
    auto socket = std::make_shared<FakeSocket>();
    socket->Data = FakeSocket::WinsockData();
    return socket;
}

TEST(SocketInfo, WinsockValuesAndTheLastAddress) {
    auto socket = Winsock();
    const SocketInfo info(2, 0, socket);
    // The major version sits in the low byte and the minor in the high byte, so 2.0 is requested
    // as 0x0002 and 2.1 as 0x0102.
    EXPECT_EQ(socket->Requested, 0x0002);
    EXPECT_EQ(info.GetVersion(), "2.0");
    EXPECT_EQ(info.GetHighVersion(), "2.2");
    EXPECT_EQ(info.GetDescription(), "WinSock 2.0");
    EXPECT_EQ(info.GetSystemStatus(), "Running");
    EXPECT_EQ(info.GetMaxSockets(), "0");
    EXPECT_EQ(info.GetMaxUdpDatagram(), "0");
    EXPECT_EQ(info.GetIpAddress(), "192.168.1.7");
    EXPECT_EQ(info.GetHostName(), "machine-7");
    EXPECT_EQ(socket->Calls, (std::vector<std::string>{"startup", "gethostname", "lookup machine-7", "cleanup"}));
}

TEST(SocketInfo, RequestedVersionWord) {
    auto socket = Winsock();
    SocketInfo info(2, 1, socket);
    EXPECT_EQ(socket->Requested, 0x0102);
    // 0x102 is cut to 2 and 0x303 to 3, which gives (3 << 8) | 2 = 0x0302.
    info.Refresh(0x102, 0x303);  // only the low bytes count
    EXPECT_EQ(socket->Requested, 0x0302);
}

TEST(SocketInfo, NumbersAndAddressBytes) {
    auto socket = Winsock();
    socket->Data.MaxSockets = 32767;
    socket->Data.MaxUdpDatagram = 65467;
    socket->Data.Version = 0x0101;
    socket->Addresses = {{10, 0, 0, 5}};
    const SocketInfo info(2, 0, socket);
    EXPECT_EQ(info.GetVersion(), "1.1");
    EXPECT_EQ(info.GetMaxSockets(), "32767");
    EXPECT_EQ(info.GetMaxUdpDatagram(), "65467");
    EXPECT_EQ(info.GetIpAddress(), "10.0.0.5");

    socket->Data.MaxSockets = 65535;
    // Of two addresses the last one is reported. Bytes of 255 also show that the address is
    // printed from unsigned values, just as 65535 above must not turn negative.
    socket->Addresses = {{0, 0, 0, 0}, {255, 255, 255, 255}};
    const SocketInfo wide(2, 0, socket);
    EXPECT_EQ(wide.GetMaxSockets(), "65535");
    EXPECT_EQ(wide.GetIpAddress(), "255.255.255.255");
}

TEST(SocketInfo, StartupFails) {
    auto socket = Winsock();
    socket->StartupOk = false;
    const SocketInfo info(2, 0, socket);
    for (const std::string& text : {info.GetVersion(), info.GetHighVersion(), info.GetDescription(),
                                    info.GetSystemStatus(), info.GetMaxSockets(), info.GetMaxUdpDatagram()})
        EXPECT_EQ(text, "Unknown");
    EXPECT_EQ(info.GetIpAddress(), "");
    EXPECT_EQ(info.GetHostName(), "");
    // A failed startup ends the query at once: no lookup runs and no cleanup follows. That is why
    // address and host name are empty here and not "Unknown".
    EXPECT_EQ(socket->Calls, std::vector<std::string>{"startup"});
}

TEST(SocketInfo, HostLookupFailures) {
    struct Case {
        const char* What;
        bool HostNameOk;
        bool HostRecord;
        std::vector<HostAddress> Addresses;
    };
    // The first case keeps a valid record and address, so only the failing gethostname can cause
    // its "Unknown".
    const Case cases[] = {
        {"gethostname fails", false, true, {{10, 0, 0, 5}}},
        {"no host record", true, false, {}},
        {"empty address list", true, true, {}},
    };
    for (const Case& c : cases) {
        auto socket = Winsock();
        socket->HostNameOk = c.HostNameOk;
        socket->HostRecord = c.HostRecord;
        socket->Addresses = c.Addresses;
        const SocketInfo info(2, 0, socket);
        EXPECT_EQ(info.GetIpAddress(), "Unknown") << c.What;
        EXPECT_EQ(info.GetHostName(), "Unknown") << c.What;
        EXPECT_EQ(info.GetVersion(), "2.0") << c.What;
        EXPECT_EQ(info.GetDescription(), "WinSock 2.0") << c.What;
        // Cleanup has to balance the successful startup even when the lookup in between fails.
        EXPECT_EQ(socket->Calls.back(), "cleanup") << c.What;
    }
}

TEST(SocketInfo, FailedLookupKeepsThePreviousHost) {
    auto socket = Winsock();
    SocketInfo info(2, 0, socket);
    // The first query has already filled in the host. When a later lookup fails, both values stay
    // as they were and are not overwritten with "Unknown".
    socket->HostRecord = false;
    info.Refresh(2, 0);
    EXPECT_EQ(info.GetIpAddress(), "192.168.1.7");
    EXPECT_EQ(info.GetHostName(), "machine-7");
}

TEST(SocketInfo, ValuesWithoutCounterpartReadUnknown) {
    auto socket = std::make_shared<FakeSocket>();
    // Only the description and the two limits are fed. Version and status are left at the fake's
    // defaults and must read "Unknown", without affecting the fed values.
    socket->Data.Description = "Linux socket layer (kernel 6.1.0-18-amd64)";
    socket->Data.MaxSockets = 1024;
    socket->Data.MaxUdpDatagram = 65507;
    const SocketInfo info(2, 0, socket);
    EXPECT_EQ(info.GetVersion(), "Unknown");
    EXPECT_EQ(info.GetHighVersion(), "Unknown");
    EXPECT_EQ(info.GetSystemStatus(), "Unknown");
    EXPECT_EQ(info.GetDescription(), "Linux socket layer (kernel 6.1.0-18-amd64)");
    EXPECT_EQ(info.GetMaxSockets(), "1024");
    EXPECT_EQ(info.GetMaxUdpDatagram(), "65507");
}

TEST(SocketInfo, AssignCopiesAllEight) {
    const SocketInfo source(2, 0, Winsock());
    // The target's own startup fails, so before the copy its texts are "Unknown" or empty. They
    // differ from the source in all eight values, and each check below proves a copy.
    auto failing = Winsock();
    failing->StartupOk = false;
    SocketInfo target(2, 0, failing);
    target.Assign(source);
    EXPECT_EQ(target.GetVersion(), "2.0");
    EXPECT_EQ(target.GetHighVersion(), "2.2");
    EXPECT_EQ(target.GetDescription(), "WinSock 2.0");
    EXPECT_EQ(target.GetSystemStatus(), "Running");
    EXPECT_EQ(target.GetMaxSockets(), "0");
    EXPECT_EQ(target.GetIpAddress(), "192.168.1.7");
    EXPECT_EQ(target.GetHostName(), "machine-7");
    EXPECT_EQ(target.GetMaxUdpDatagram(), "0");
    // Assigning an object to itself must leave its texts intact.
    target.Assign(target);
    EXPECT_EQ(target.GetHostName(), "machine-7");
}

}  // namespace
}  // namespace sysinfo

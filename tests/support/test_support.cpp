#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

std::string Quote(const std::string& s) {
#ifdef _WIN32
    return "\"" + s + "\"";
#else
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
#endif
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        std::ostringstream name;
        name << "casewright-test-" << rd() << "-" << counter++;
        path_ = fs::temp_directory_path() / name.str();
        std::error_code ec;
        if (fs::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void SetLastWriteTime(const fs::path& path, std::int64_t t) {
    using namespace std::chrono;
    const auto sys = system_clock::time_point(seconds(t));
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(sys));
}

int Run(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> buf{};
    std::string text;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) text.append(buf.data(), n);
    int status = pclose(pipe);
#ifndef _WIN32
    if (WIFEXITED(status)) status = WEXITSTATUS(status);
#endif
    if (output) *output = text;
    return status;
}

bool HaveCommand(const std::string& name) {
#ifdef _WIN32
    return Run("where " + name + " >NUL") == 0;
#else
    return Run("command -v " + name + " >/dev/null") == 0;
#endif
}

ArchiveCheck CheckArchive(const fs::path& zip) {
    ArchiveCheck result;
    const std::string z = Quote(zip.string());
    std::vector<std::string> commands = {
        "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); bad=z.testzip(); "
        "sys.exit('bad entry %s' % bad if bad else 0)\" " + z};
    if (HaveCommand("unzip")) commands.push_back("unzip -tqq " + z);
    if (HaveCommand("7z")) commands.push_back("7z t -bd " + z);
    if (HaveCommand("bsdtar")) commands.push_back("bsdtar -tf " + z + " >/dev/null");
    for (const auto& cmd : commands) {
        std::string out;
        if (Run(cmd, &out) != 0) {
            result.Log = cmd + "\n" + out;
            return result;
        }
    }
    result.Ok = true;
    return result;
}

std::vector<std::string> ArchiveNames(const fs::path& zip) {
    std::string out;
    Run("python3 -c \"import sys,zipfile; print('\\n'.join(i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()))\" " +
            Quote(zip.string()),
        &out);
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

std::string ArchiveEntry(const fs::path& zip, const std::string& name) {
    std::string out;
    Run("python3 -c \"import sys,zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\" " +
            Quote(zip.string()) + " " + Quote(name),
        &out);
    return out;
}

}  // namespace testsupport

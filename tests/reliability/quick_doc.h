// The document with the system file written from fed sources: no clock
// measurement, so that a report takes milliseconds.
#pragma once

#include "job/casewright_doc.h"
#include "sysinfo/sys_info_file.h"
#include "tests/sysinfo/fake_sources.h"

namespace reliability {

class QuickDoc : public CCasewrightDoc {
public:
    explicit QuickDoc(IReportFrontEnd* frontEnd = nullptr) : CCasewrightDoc(frontEnd) {}
    ~QuickDoc() override { StopReport(); }
    void WriteSysInfoFile() override { sysinfo::WriteSysInfoFile("SysInfo.txt", System.Sources()); }

    sysinfo::testing::FakeSystem System;
};

}  // namespace reliability

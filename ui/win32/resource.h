// Resource and command numbers of the Windows front end.
#pragma once

// Dialogs
#define IDD_ABOUTBOX        100
#define IDD_CASEWRIGHT_FORM 101

// Main frame: menu, icon and document string share one number.
#define IDR_MAINFRAME 128

// Strings
#define IDP_SOCKETS_INIT_FAILED 104
#define IDS_APP_TITLE           57344  // 0xE000, the application's name
#define IDS_IDLE_MESSAGE        57345  // 0xE001, "Ready"

// Controls of the form
#define IDC_ERROR_CODE    1001
#define IDC_TIME          1002
#define IDC_DATE          1003
#define IDC_CREATE_REPORT 1004
#define IDC_SPLIT_ARCHIVE 1005
#define IDC_DESCRIPTION   1006
#define IDC_ACTIVITY_BAR  1007

// Menu commands; each has a prompt string of the same number.
#define ID_APP_ABOUT 57664  // 0xE140
#define ID_APP_EXIT  57665  // 0xE141

// Status bar and its lock-key indicators (the strings are the pane texts).
#define IDW_STATUS_BAR    59393  // 0xE801
#define ID_INDICATOR_CAP  59137  // 0xE701
#define ID_INDICATOR_NUM  59138  // 0xE702
#define ID_INDICATOR_SCRL 59139  // 0xE703

// Prompts of the system menu's commands: 0xEF00 + (SC_xxx - 0xF000) / 16.
#define IDS_SC_FIRST    0xEF00
#define IDS_SC_SIZE     0xEF00
#define IDS_SC_MOVE     0xEF01
#define IDS_SC_MINIMIZE 0xEF02
#define IDS_SC_MAXIMIZE 0xEF03
#define IDS_SC_CLOSE    0xEF06
#define IDS_SC_RESTORE  0xEF12
#define IDS_SC_TASKLIST 0xEF13

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

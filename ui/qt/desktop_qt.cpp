#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ui/desktop.h"
#include "ui/qt/about_dlg.h"
#include "ui/qt/desktop_session.h"
#include "ui/resources.h"

namespace {

const char* const kUseBatch = "use casewright --batch to make a report without a window";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Without any display Qt would abort with its own message; say what to do instead.
bool HaveDisplay() {
    return !Environment("QT_QPA_PLATFORM").empty() || !Environment("DISPLAY").empty() ||
           !Environment("WAYLAND_DISPLAY").empty();
}

// The display the window was to go to, as the environment names it.
std::string NamedDisplay() {
    std::string named;
    auto add = [&named](const char* variable) {
        const std::string value = Environment(variable);
        if (value.empty()) return;
        if (!named.empty()) named += " or ";
        named += "\"" + value + "\" (" + variable + ")";
    };
    add("QT_QPA_PLATFORM");
    add("WAYLAND_DISPLAY");
    add("DISPLAY");
    return named;
}

// Qt ends the program with abort() when its platform cannot start, for
// example when DISPLAY names an X server that does not answer (one started
// after Casewright, or a stale variable). While the application object is
// made, its messages are held back: on that failure the program says which
// display it could not reach and ends as it does without one; otherwise they
// are passed on as they came.
struct HeldMessage {
    QtMsgType Type;
    std::string File, Function, Category;
    int Line;
    QString Text;
};
std::vector<HeldMessage> HeldMessages;
QtMessageHandler PassOn = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "casewright: the window cannot be shown: the display %s cannot be reached; %s\n",
                     NamedDisplay().c_str(), kUseBatch);
        std::fflush(stderr);
        std::_Exit(2);
    }
    HeldMessages.push_back({type, context.file != nullptr ? context.file : "",
                            context.function != nullptr ? context.function : "",
                            context.category != nullptr ? context.category : "", context.line, text});
}

// The application object, or null (after saying why, unless quiet) when
// there is no display to show a window on.
std::unique_ptr<QApplication> StartToolkit(int argc, char** argv, bool quiet = false) {
    if (!HaveDisplay()) {
        if (!quiet)
            std::fprintf(stderr,
                         "casewright: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                         "set); %s\n",
                         kUseBatch);
        return nullptr;
    }
    // QApplication keeps a reference to the count for its whole life.
    static int qtArgc;
    qtArgc = argc;
    PassOn = qInstallMessageHandler(HoldStartupMessage);
    auto application = std::make_unique<QApplication>(qtArgc, argv);
    qInstallMessageHandler(PassOn);
    for (const HeldMessage& m : HeldMessages) {
        const QMessageLogContext context(m.File.c_str(), m.Line, m.Function.c_str(), m.Category.c_str());
        qt_message_output(m.Type, context, m.Text);
    }
    HeldMessages.clear();
    QApplication::setApplicationName(QString::fromLatin1(ui::ApplicationName));
    QApplication::setDesktopFileName(QStringLiteral("casewright"));
    QApplication::setWindowIcon(ApplicationIcon());
    return application;
}

}  // namespace

int RunDesktop(const ui::FormStartValues& start, int argc, char** argv) {
    std::unique_ptr<QApplication> application = StartToolkit(argc, argv);
    if (application == nullptr) return 2;
    int status = 0;
    {
        CDesktopSession session(start);
        session.Show();
        status = session.Run();
    }
    return status;
}

void ShowStartupMessage(const std::string& text, int argc, char** argv) {
    std::unique_ptr<QApplication> application = StartToolkit(argc, argv, true);
    if (application == nullptr) return;
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(ui::ApplicationName),
                    QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

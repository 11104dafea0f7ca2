// What the typed-text fuzz targets do to a window's fields: Enter pressed
// in a field, the focus moved as a click or Tab moves it, and an exception
// dialog that only a failing number conversion may reach (anything else
// aborts the run).
#pragma once

#include "application.h"
#include "convert.h"
#include "edit.h"
#include "fuzz_check.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace fuzz {

inline void PressEnter(LEdit* edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(edit, &release);
}

inline void FocusTo(QWidget* control)
{
    control->setFocus(Qt::TabFocusReason);
    FUZZ_CHECK(QApplication::focusWidget() == control);
}

// The conversion errors the exception dialog showed.
struct ShownErrors {
    int errors = 0;
    std::vector<std::string> messages;
};

// The exception dialog: what an entry's event guard caught. It is called
// inside the guard's catch, so the exception being handled is the one it
// caught; a conversion error is noted, anything else ends the run.
inline void ShowOnlyConversionErrors(ShownErrors& shown)
{
    LApplication::Instance()->SetExceptionPresenter([&shown](const QString&, const QString& message) {
        if (const std::exception_ptr error = std::current_exception()) {
            try {
                std::rethrow_exception(error);
            } catch (const LConvertError&) {
                ++shown.errors;
                shown.messages.push_back(message.toStdString());
                return;
            } catch (...) {
            }
        }
        std::fprintf(stderr, "exception dialog (no conversion error): %s\n", qPrintable(message));
        std::abort();
    });
}

} // namespace fuzz

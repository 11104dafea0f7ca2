/*
 * Builds the always-on-top progress window and keeps its bar, percent label and count label in
 * step with a flow's position and maximum. StartFlow and FinishFlow set and clear running_, which
 * both show methods check, so the window opens only while a flow runs. SetPosition and SetMaximum
 * store the raw values and redraw through UpdateBar, which clamps only what the bar shows.
 * closeEvent refuses close requests from the window system and treats a close from code as the end
 * of the flow.
 */
#include "process_dialog.h"

#include "main_lock_services.h"
#include "theme.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace {
constexpr int kMargin = 22;
constexpr int kStatusHeight = 44;
} // namespace

TfmProcess::TfmProcess(const TfmMainTexts& main) : main_(main)
{
    setObjectName(QStringLiteral("fmProcess"));
    // On top of every window, and no close box: the flows close it.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    const int inner = kWidth - 2 * kMargin;
    QFont big;
    big.setPixelSize(22);
    big.setBold(true);
    QFont small;
    small.setPixelSize(13);

    // "39%" at the left, "7 / 18" at the right, the bar below them.
    percentLabel_ = new QLabel(this);
    QLabel* percent = percentLabel_;
    percent->setObjectName(QStringLiteral("lbPercent"));
    percent->setFont(big);
    percent->setGeometry(kMargin, 16, inner / 2, 30);
    QPalette accent = percent->palette();
    accent.setColor(QPalette::WindowText, LTheme::kAccent);
    percent->setPalette(accent);

    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("lbCount"));
    countLabel_->setFont(small);
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    countLabel_->setGeometry(kMargin + inner / 2, 16, inner - inner / 2, 26);
    QPalette dim = countLabel_->palette();
    dim.setColor(QPalette::WindowText, LTheme::kTextDim);
    countLabel_->setPalette(dim);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(kMargin, 54, inner, 12);
    ProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 6px; }"
                       " QProgressBar::chunk { background: %3; border-radius: 5px; }")
            .arg(LTheme::kGroove.name(), LTheme::kBorder.name(), LTheme::kAccent.name()));

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
    StatusBar->setStyleSheet(QStringLiteral("QStatusBar { background: %1; border-top: 1px solid #14171b; }"
                                            " QStatusBar::item { border: none; }")
                                 .arg(LTheme::kPanel.name()));
    // The panel shows kProcessFormText until a flow's StartFlow sets its own status text.
    statusPanel_ = new QLabel(QString::fromLatin1(kProcessFormText), StatusBar);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    QFont statusFont;
    statusFont.setPixelSize(14);
    statusPanel_->setFont(statusFont);
    statusPanel_->setContentsMargins(kMargin - 6, 0, 8, 0);
    StatusBar->addWidget(statusPanel_, 1);

    UpdateBar();
    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmProcess::FormShow(LForm*)
{
    setWindowTitle(main_.LookupText(QStringLiteral("SID_PROCESS")));
}

void TfmProcess::StartFlow(const QString& statusText, int maximum)
{
    // Setting running_ lets ShowModalWhileRunning and ShowWhileRunning open the window until
    // FinishFlow or a Close() from code clears it.
    running_ = true;
    SetStatusText(statusText);
    maximum_ = maximum;
    position_ = 0;
    UpdateBar();
}

void TfmProcess::FinishFlow()
{
    running_ = false;
    hide(); // ends a modal show
}

void TfmProcess::ShowModalWhileRunning()
{
    // A call made while the window already shows returns, so a second modal show never nests
    // inside the running one.
    if (!running_ || isVisible())
        return;
    ShowModal();
}

void TfmProcess::ShowWhileRunning()
{
    if (running_)
        Show();
}

void TfmProcess::SetPosition(int position)
{
    position_ = position;
    UpdateBar();
}

void TfmProcess::SetMaximum(int maximum)
{
    maximum_ = maximum;
    UpdateBar();
}

void TfmProcess::SetStatusText(const QString& text)
{
    statusPanel_->setText(text);
}

QString TfmProcess::StatusText() const
{
    return statusPanel_->text();
}

void TfmProcess::UpdateBar()
{
    // A maximum of 0 shows an empty bar (a range of 0..0 would make the bar
    // a busy indicator).
    const int maximum = std::max(maximum_, 0);
    // With maximum 18 and position 7, the bar shows 7 and the label shows 7 * 100 / 18 = 38% by
    // integer division; position 25 gives a full bar and 100%, while the count reads "25 / 18".
    ProgressBar->setRange(0, std::max(maximum, 1));
    const int shown = maximum > 0 ? std::clamp(position_, 0, maximum) : 0;
    ProgressBar->setValue(shown);
    percentLabel_->setText(QStringLiteral("%1%").arg(maximum > 0 ? shown * 100 / maximum : 0));
    // The count shows the raw values, so negative or overshooting positions appear as they were
    // set.
    countLabel_->setText(QStringLiteral("%1 / %2").arg(position_).arg(maximum_));
}

void TfmProcess::closeEvent(QCloseEvent* event)
{
    // The window system's close request (close box, Alt+F4) is refused: only
    // the flows end the window. Close() from code ends the flow.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // A close from code clears running_, so a show still pending for this flow returns without
    // opening the window.
    running_ = false;
    LForm::closeEvent(event);
}

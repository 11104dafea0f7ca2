/*
 * Installs the Fusion style, when it can be created, and an application-wide palette built from
 * the LTheme colours, so standard Qt controls match the self-drawn ones.
 */
#include "theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void LApplyTheme(QApplication& app)
{
    // QStyleFactory::create returns null for an unknown style name; then the current style stays
    // and only the palette changes.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);

    QPalette p;
    p.setColor(QPalette::Window, LTheme::kWindow);
    p.setColor(QPalette::WindowText, LTheme::kText);
    p.setColor(QPalette::Base, LTheme::kGroove);
    p.setColor(QPalette::AlternateBase, LTheme::kPanel);
    p.setColor(QPalette::Text, LTheme::kText);
    p.setColor(QPalette::Button, LTheme::kFace);
    p.setColor(QPalette::ButtonText, LTheme::kText);
    p.setColor(QPalette::Highlight, LTheme::kAccent);
    p.setColor(QPalette::HighlightedText, LTheme::kWindow);
    p.setColor(QPalette::ToolTipBase, LTheme::kPanel);
    p.setColor(QPalette::ToolTipText, LTheme::kText);
    p.setColor(QPalette::PlaceholderText, LTheme::kTextDim);
    p.setColor(QPalette::Light, LTheme::kFaceLight);
    p.setColor(QPalette::Mid, LTheme::kBorder);
    p.setColor(QPalette::Dark, LTheme::kGroove);
    // The roles above were set for every colour group; these three then override only the Disabled
    // group so disabled text shows dim.
    p.setColor(QPalette::Disabled, QPalette::WindowText, LTheme::kTextDim);
    p.setColor(QPalette::Disabled, QPalette::Text, LTheme::kTextDim);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, LTheme::kTextDim);
    app.setPalette(p);
}

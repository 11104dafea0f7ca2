// The message list: a multi-line text list with a Clear button. Nothing in
// the editor opens it or writes into it yet.
#pragma once

#include "form.h"

class LBitmapButton;
class QPlainTextEdit;

inline constexpr char kMemoTitle[] = "Message List";
inline constexpr char kMemoClearCaption[] = "Clear";

class TfmMemo : public LForm {
    Q_OBJECT
public:
    TfmMemo();

    QPlainTextEdit* Memo = nullptr;
    LBitmapButton* bnClearMemo = nullptr;

    void bnClearMemoClick(LBitmapButton* sender);
    void FormResize(LForm* sender);

private:
    QWidget* footer_ = nullptr;
};

// A band table to look at: a TMyPEQAllpass with titles and up-downs showing
// seven bands of a typical channel, one of them bypassed and one current.
#pragma once

class QWidget;

QWidget* MakeBandTableDemo(QWidget* parent);

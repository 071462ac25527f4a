// The register windows the side bar starts: their openers with the
// dispatcher and the entries of the transport button's menu. Main thread.
#pragma once

class QMenu;
class TMainForm;

// Registers the openers and gives the transport button its menu.
void InstallRegisterWindows(TMainForm& form);
// The transport button's entries, each run by the dispatcher; those not built disabled with a hint.
void FillTransportMenu(TMainForm& form, QMenu* menu);
// The safety-card button's entries: general cards, category cards, exposure scenarios.
void FillRiskMenu(TMainForm& form, QMenu* menu);

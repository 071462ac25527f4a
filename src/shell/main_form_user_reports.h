// The side bar's user reports and label composer: the drop-down of saved
// user reports (run one, edit one, design a new one) and the openers of
// module sub-codes 8 (user report) and 13 (label). Main thread.
#pragma once

class TMainForm;

// Registers the two openers and the drop-down of "btn_repuser".
void RegisterUserReportOpeners(TMainForm& form);

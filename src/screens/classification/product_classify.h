// The product editor's "classify" button: it runs the classification wizard on
// the sheet's composition and physical data and takes its accepted results.
#pragma once

#include <chrono>

class TItemForm;

// Puts btn_classm beside the classification fields of a sheet's editor (once).
void AttachClassifyButton(TItemForm& form);
// Runs the wizard for the editor; with OK its classes, H and P statements replace
// the fields' values and the product counts as modified.
void RunClassWizardFor(TItemForm& form);
// How long the editor waits for the components' dossiers before the wizard starts (60 s; tests shorten it).
void SetWizardDossierLimit(std::chrono::milliseconds limit);

// window_rss_growth_pct: the program started logged in on the stand-in, as the
// journeys start it, opens and closes each kind of window twenty times by
// clicks and keys; the figure is the largest growth of the resident memory
// over the twenty rounds against the memory after the first round, in
// percent (what a window keeps after it has gone).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "journey_program.h"
#include "shell/main_form.h"
#include "support/bench_figures.h"
#include "support/resident_memory.h"
#include "ui/controls/metro_tile.h"

namespace {

constexpr int kRounds = 20;

// Free memory the allocator still caches is handed back first: what is left
// is what the program holds, not when the allocator last trimmed its heap.
double ResidentMb() {
  ::malloc_trim(0);
  return ResidentKb() / 1024;
}

void OpenList(TJourney& j, TMainForm& form, const char* tile) {
  j.Do(std::string("click the tile ") + tile, [&form, tile] { Click(form.findChild<TMetroTile*>(QLatin1String(tile))); });
  j.WaitUntil("its list shows rows", [] { return ListRows() > 0; });
}
void CloseList(TJourney& j) {
  j.Do("close the list with Esc", [] {
    ListGrid()->setFocus();
    Press(Qt::Key_Escape);
  });
  j.WaitUntil("the list is gone", [] { return ListWindow() == nullptr; });
}
// Double-clicks the first row the search for text leaves, waits for its editor, closes it with Esc.
void OpenAndCloseEditor(TJourney& j, const QString& text) {
  j.Do("search the record", [text] {
    auto* search = ListWindow()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    search->setFocus();
    search->selectAll();
    Type(text);
  });
  // Any row the search leaves opens the same kind of editor.
  j.Step("the search narrowed the list", [] { return ListRows() > 0 && ListRows() <= 5; }, [] {
    QAbstractItemView* grid = ListGrid();
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  });
  j.WaitUntil("the editor shows", [] { return EditorWindow() != nullptr; });
  j.Do("close the editor with Esc", [] {
    EditorWindow()->activateWindow();
    QTest::keyClick(EditorWindow(), Qt::Key_Escape);
  });
  j.WaitUntil("the editor is gone", [] { return EditorWindow() == nullptr && ListWindow() != nullptr; });
}

struct TKindMemory {
  std::string kind;
  double first = 0;  // MB after the first round
  double last = 0;   // MB after the last round
};

// Rounds of act, with the memory read after the first and the last.
void Rounds(TJourney& j, std::vector<TKindMemory>& memory, const std::string& kind,
            const std::function<void(TJourney&)>& act) {
  for (int round = 1; round <= kRounds; ++round) {
    act(j);
    if (round == 1) j.Do("memory after the first round", [&memory, kind] { memory.push_back({kind, ResidentMb(), 0}); });
    if (round == kRounds) j.Do("memory after the last round", [&memory] { memory.back().last = ResidentMb(); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No screen needed, and none asked for: the windows are drawn offscreen.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<TKindMemory> memory;
  int failures = 0;
  {
    TJourneyProgram program;
    program.Run(
        [&memory](TJourney& j, TMainForm& form) {
          for (const char* tile : {"mtr_eccs", "mtr_msdsmain"})
            Rounds(j, memory, std::string("list ") + tile, [&form, tile](TJourney& jj) {
              OpenList(jj, form, tile);
              CloseList(jj);
            });
          OpenList(j, form, "mtr_eccs");
          Rounds(j, memory, "record editor", [](TJourney& jj) { OpenAndCloseEditor(jj, QStringLiteral("ethanol")); });
          CloseList(j);
          OpenList(j, form, "mtr_msdsmain");
          Rounds(j, memory, "product editor",
                 [](TJourney& jj) { OpenAndCloseEditor(jj, QStringLiteral("Cistic povrchu Demo")); });
          CloseList(j);
        },
        kAdminUser, kAdminPassword);
    failures = ::testing::UnitTest::GetInstance()->failed_test_count() +
               (::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0);
  }
  double growth = 0;
  for (const TKindMemory& m : memory) {
    const double pct = m.first > 0 ? (m.last - m.first) / m.first * 100 : 0;
    std::printf("# %s: %s MB after one round, %s MB after %d (%s %%)\n", m.kind.c_str(), FigureText(m.first, 1).c_str(),
                FigureText(m.last, 1).c_str(), kRounds, FigureText(pct, 1).c_str());
    growth = std::max(growth, pct);
  }
  if (failures || memory.size() != 4) {
    std::fprintf(stderr, "the windows' rounds did not run through\n");
    return 1;
  }
  TFigureRuns figure;
  figure.values.push_back(growth);
  PrintFigure("window_rss_growth_pct", figure, 1);
  return 0;
}

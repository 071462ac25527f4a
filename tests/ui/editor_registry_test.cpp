// The editor registry: a registered table kind opens its own editor, every
// other kind the fallback (the program's: the generic record editor).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/all_data.h"
#include "store/basic_data.h"
#include "ui/editor/editor_registry.h"
#include "ui_test_support.h"

// Checks which editor a call reaches, depending on what is registered for the kind of its table.
// The registry is given a fallback when it is made, and a TEditorRegistration adds an editor or
// hooks for one kind for as long as it lives. Inner scopes end that lifetime, so the same registry
// is asked before and after.
TEST(EditorRegistry, EachKindOpensTheEditorRegisteredForIt) {
  TSeedTables seeds("CZ");
  TAllData& tables = seeds.Tables();
  for (LoadData ld : {ldProducer, ldDistributor}) tables.AddTable(ld);
  std::vector<std::string> opened;
  // Answers false where the producer editor answers true, so the result of Edit also shows who
  // handled the call.
  TEditorRegistry registry([&opened](const TRecordEditorCall& call) {
    opened.push_back("generic " + std::to_string(call.id));
    return false;
  });
  const auto call = [&tables](LoadData kind, std::int64_t id) {
    TRecordEditorCall c;
    c.table = tables.GetObject(kind);
    c.id = id;
    return c;
  };
  {
    TEditorRegistration producers(registry, ldProducer, [&opened](const TRecordEditorCall& c) {
      opened.push_back("producer " + std::to_string(c.id));
      return true;
    });
    EXPECT_TRUE(registry.Registered(ldProducer));
    EXPECT_TRUE(registry.Edit(call(ldProducer, 7)));
    EXPECT_FALSE(registry.Edit(call(ldDistributor, 8)));
  }
  // Gone with its registration; no table: nothing opens.
  EXPECT_FALSE(registry.Registered(ldProducer));
  EXPECT_FALSE(registry.Edit(call(ldProducer, 9)));
  // The fallback answers false too, so only the opened list proves that a call without a table
  // never reached it.
  EXPECT_FALSE(registry.Edit(TRecordEditorCall{}));
  EXPECT_EQ(opened, (std::vector<std::string>{"producer 7", "generic 8", "generic 9"}));
}

// Hooks keep the generic editor for their kind; they go with their registration.
TEST(EditorRegistry, HooksOfAKindKeepTheGenericEditorAndGoWithTheirRegistration) {
  TSeedTables seeds("CZ");
  TAllData& tables = seeds.Tables();
  tables.AddTable(ldProducer);
  int generic = 0;
  TEditorRegistry registry([&generic](const TRecordEditorCall&) {
    ++generic;
    return true;
  });
  TRecordEditorCall call;
  call.table = tables.GetObject(ldProducer);
  {
    TEditorHooks hooks;
    hooks.validate = [](TvtEditDetailForm&) { return false; };
    TEditorRegistration rules(registry, ldProducer, hooks);
    EXPECT_TRUE(registry.Registered(ldProducer));
    // An assertion that stops the test, because the next checks use the pointer.
    ASSERT_NE(registry.HooksOf(ldProducer), nullptr);
    EXPECT_TRUE(registry.HooksOf(ldProducer)->validate);
    // A hook that was not set stays empty, so code using the hooks must test each one before
    // calling it.
    EXPECT_FALSE(registry.HooksOf(ldProducer)->beforeShow);
    EXPECT_EQ(registry.HooksOf(ldDistributor), nullptr);
    EXPECT_TRUE(registry.Edit(call));
  }
  // Counts one call: registering hooks does not replace the fallback, and the kind still opens
  // through it.
  EXPECT_EQ(generic, 1);
  EXPECT_EQ(registry.HooksOf(ldProducer), nullptr);
  EXPECT_FALSE(registry.Registered(ldProducer));
}

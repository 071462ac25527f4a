// Statement texts of the query builder, compared character for character.
#include "store/query_builder.h"

#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"

namespace so = SelectOption;

namespace {

// One golden case. The braces of a query list, in order, the condition fields, their values, the
// fields to select, the option bits and the caller's clause. A condition field is paired with the
// value at the same place, so {"n","typ"} with {"a","1"} compares n to 'a' and typ to '1'.
struct SelectCase {
  const char* name;
  TQueryTable table;
  TSelectQuery query;
  const char* sql;
};

// The flag marks a table whose identifiers are split between two schemas, global rows below
// 2000000 and own rows from 2000000 on. GlobalOnly and OwnOnly add their id range only for such a
// table.
const TQueryTable kProducer{"producer", true, "", ""};
// The plain table: no split identifiers and no indexed fields, so record fields are read through
// JsonGet and the range options add nothing.
const TQueryTable kTranslator{"translator", false, "", ""};
// The last two members name the fields held in the real columns indexchar and indexint. Here
// "name" is read from indexchar and "no" from indexint, without JsonGet.
const TQueryTable kIndexed{"files", false, "name", "no"};

// An empty fixture that only carries the case; building a statement needs no open store.
class SelectStatement : public testing::TestWithParam<SelectCase> {};

// Compares the whole text, so blanks count as well, such as the one before the comma in "select ID
// ,". A harmless change of layout in the builder fails here and needs the expected texts changed
// with it.
TEST_P(SelectStatement, IsExact) {
  const SelectCase& c = GetParam();
  EXPECT_EQ(BuildSelectStatement(c.table, c.query), c.sql);
}

// The parts come in a fixed order: the caller's clause, the field conditions, the id range, then
// the ordering. Because "and" binds tighter than "or", a clause or joined conditions are bracketed
// before more is added: "a=1 or b=2" with GlobalOnly becomes "(a=1 or b=2) and id<2000000". Values
// are quoted with inner quotes doubled, except that In takes its list as it stands and Typed
// leaves numbers and null bare. With Aliases the clause holds the alias list, so it is not read as
// an ordering even if OrderBy is set too.
const SelectCase kSelectCases[] = {
    {"LikeWrapsValue", kProducer, {{"name"}, {"abc"}, {}, so::Like, ""},
     "select * from producer where JsonGet(data,'name') like '%abc%'"},
    {"SelectFieldsOrderedDesc", kTranslator, {{}, {}, {"n", "t"}, so::OrderBy, "order by n desc"},
     "select ID ,JsonGet(data,'n') as n,JsonGet(data,'t') as t from translator order by "
     "JsonGet(Data,'n') collate nocase desc"},
    {"PlainEquality", kTranslator, {{"n", "typ"}, {"a", "1"}, {}, 0, ""},
     "select * from translator where JsonGet(data,'n') = 'a' and JsonGet(data,'typ') = '1'"},
    {"OrJoiner", kTranslator, {{"n", "n"}, {"a", "b"}, {"n"}, so::Or, ""},
     "select ID ,JsonGet(data,'n') as n from translator where JsonGet(data,'n') = 'a' or "
     "JsonGet(data,'n') = 'b'"},
    {"QuoteDoubled", kTranslator, {{"n"}, {"O'Neil"}, {}, 0, ""},
     "select * from translator where JsonGet(data,'n') = 'O''Neil'"},
    {"Negate", kTranslator, {{"n"}, {"a"}, {}, so::Negate, ""},
     "select * from translator where JsonGet(data,'n') <> 'a'"},
    {"InList", kTranslator, {{"n"}, {"('a','b')"}, {}, so::In, ""},
     "select * from translator where JsonGet(data,'n') in ('a','b')"},
    {"NotInList", kTranslator, {{"id"}, {"(1,2)"}, {}, so::In | so::Negate, ""},
     "select * from translator where id not in (1,2)"},
    {"IdsOnlyColumnRunsAtOnce", kTranslator, {{"id"}, {"5"}, {"*"}, so::IDsOnly, ""},
     "select Id from translator where id=5;"},
    {"IdsOnlyColumnTextQuoted", kTranslator, {{"lang"}, {"CZ"}, {"*"}, so::IDsOnly, ""},
     "select Id from translator where lang='CZ';"},
    {"IdsOnlyJsonField", kTranslator, {{"n"}, {"a"}, {"*"}, so::IDsOnly, ""},
     "select Id from translator where JsonGet(data,'n') = 'a'"},
    {"TypedNumberBare", kTranslator, {{"typ"}, {"12"}, {}, so::Typed, ""},
     "select * from translator where JsonGet(data,'typ') = 12"},
    {"TypedTextQuoted", kTranslator, {{"typ"}, {"abc"}, {}, so::Typed, ""},
     "select * from translator where JsonGet(data,'typ') = 'abc'"},
    {"TypedArrayLike", kTranslator, {{"typ"}, {"[1"}, {}, so::Typed, ""},
     "select * from translator where JsonGet(data,'typ') like '[1'"},
    {"TypedNullBare", kTranslator, {{"typ"}, {"null"}, {}, so::Typed, ""},
     "select * from translator where JsonGet(data,'typ') = null"},
    {"GlobalOnlyNeedsTwoSchemas", kTranslator, {{"n"}, {"a"}, {}, so::GlobalOnly, ""},
     "select * from translator where JsonGet(data,'n') = 'a'"},
    {"GlobalOnly", kProducer, {{"n"}, {"a"}, {}, so::GlobalOnly, ""},
     "select * from producer where JsonGet(data,'n') = 'a' and id<2000000"},
    {"OwnOnlyWithoutFields", kProducer, {{}, {}, {}, so::OwnOnly, ""},
     "select * from producer where id>=2000000"},
    {"GlobalWinsOverOwn", kProducer, {{}, {}, {}, so::OwnOnly | so::GlobalOnly, ""},
     "select * from producer where id<2000000"},
    {"OrderByColumn", kTranslator, {{}, {}, {}, so::OrderBy, "order by rowid desc"},
     "select * from translator order by rowid collate nocase desc"},
    {"OrderByTwoFields", kTranslator, {{}, {}, {}, so::OrderBy, "order by n, t"},
     "select * from translator order by JsonGet(Data,'n'),JsonGet(Data,'t') collate nocase"},
    {"OrderByFieldContainingDesc", kTranslator, {{}, {}, {}, so::OrderBy, "order by description"},
     "select * from translator order by JsonGet(Data,'description') collate nocase"},
    {"OrderWithConditionsAndRange", kProducer, {{"n"}, {"a"}, {}, so::OrderBy | so::OwnOnly, "order by n"},
     "select * from producer where JsonGet(data,'n') = 'a' and id>=2000000 order by "
     "JsonGet(Data,'n') collate nocase"},
    {"SelectByNameShape", kTranslator, {{"n"}, {"('a','b')"}, {"v"}, so::In | so::OrderBy, "order by n"},
     "select ID ,JsonGet(data,'v') as v from translator where JsonGet(data,'n') in ('a','b') order "
     "by JsonGet(Data,'n') collate nocase"},
    {"AliasesFromClause", kTranslator, {{"n"}, {"a"}, {"n", "t"}, so::Aliases, R"(["key","text"])"},
     "select ID ,JsonGet(data,'n') as key,JsonGet(data,'t') as text from translator where "
     "JsonGet(data,'n') = 'a'"},
    {"AliasesEmptyArray", kTranslator, {{}, {}, {"n"}, so::Aliases, "[]"},
     "select ID ,JsonGet(data,'n') as n from translator"},
    {"AliasesWithOrderByAppendsNoOrdering", kTranslator,
     {{}, {}, {"n"}, so::Aliases | so::OrderBy, R"(["k"])"},
     "select ID ,JsonGet(data,'n') as k from translator"},
    {"RawClause", kTranslator, {{}, {}, {}, 0, "where id > 3"},
     "select * from translator where id > 3"},
    {"RawClauseWithRange", kProducer, {{}, {}, {}, so::GlobalOnly, "where id > 3 or id < 1"},
     "select * from producer where (id > 3 or id < 1) and id<2000000"},
    // Joined conditions are bracketed before a row range, so that the range
    // holds for every one of them.
    {"OrConditionsWithRange", kProducer, {{"n", "t"}, {"a", "b"}, {}, so::Or | so::OwnOnly, ""},
     "select * from producer where (JsonGet(data,'n') = 'a' or JsonGet(data,'t') = 'b') and "
     "id>=2000000"},
    {"RawClauseWithFields", kTranslator, {{"n"}, {"a"}, {}, 0, "where typ=1 or typ=2"},
     "select * from translator where (typ=1 or typ=2) and JsonGet(data,'n') = 'a'"},
    {"RawClauseWithFieldsAndRange", kProducer, {{"n", "t"}, {"a", "b"}, {}, so::Or | so::GlobalOnly,
     "WHERE typ=1"},
     "select * from producer WHERE (typ=1) and (JsonGet(data,'n') = 'a' or JsonGet(data,'t') = "
     "'b') and id<2000000"},
    {"RawConditionWithoutWhere", kTranslator, {{"n"}, {"a"}, {}, 0, "typ=1"},
     "select * from translator where (typ=1) and JsonGet(data,'n') = 'a'"},
    {"StatementWithRange", kProducer, {{}, {}, {}, so::Statement | so::GlobalOnly,
     "select * from producer where a=1 or b=2"},
     "select * from producer where (a=1 or b=2) and id<2000000"},
    {"NoCaseOnEveryComparison", kTranslator, {{"n", "t"}, {"a", "b"}, {}, so::NoCase | so::Or, ""},
     "select * from translator where JsonGet(data,'n') = 'a' collate nocase or JsonGet(data,'t') = "
     "'b' collate nocase"},
    {"NoCaseWithRawClause", kTranslator, {{}, {}, {}, so::NoCase, "where n='a'"},
     "select * from translator where n='a' collate nocase"},
    {"OrderByAscending", kTranslator, {{}, {}, {}, so::OrderBy, "order by n asc"},
     "select * from translator order by JsonGet(Data,'n') collate nocase"},
    // Only the whole text names a column; in a list every part is a field.
    {"OrderByColumnInList", kTranslator, {{}, {}, {}, so::OrderBy, "order by id, n"},
     "select * from translator order by JsonGet(Data,'id'),JsonGet(Data,'n') collate nocase"},
    {"OrderByFieldNamedAsc", kTranslator, {{}, {}, {}, so::OrderBy, "order by ascent desc"},
     "select * from translator order by JsonGet(Data,'ascent') collate nocase desc"},
    {"WholeStatement", kTranslator, {{}, {}, {}, so::Statement, "select count(*) from translator"},
     "select count(*) from translator"},
    {"NoCase", kTranslator, {{"n"}, {"a"}, {}, so::NoCase, ""},
     "select * from translator where JsonGet(data,'n') = 'a' collate nocase"},
    {"NoCaseIgnoredWithOrdering", kTranslator, {{}, {}, {}, so::NoCase | so::OrderBy, "order by n"},
     "select * from translator order by JsonGet(Data,'n') collate nocase"},
    {"IndexFieldsUseColumns", kIndexed, {{"name", "no"}, {"a", "3"}, {"name", "no"}, 0, ""},
     "select ID ,indexchar as name,indexint as no from files where indexchar = 'a' and indexint = '3'"},
};

// The case name becomes the last part of the test name, as in
// Golden/SelectStatement.IsExact/QuoteDoubled. Names must therefore be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Golden, SelectStatement, testing::ValuesIn(kSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A query that must not become a statement. There is no expected text, since the builder has to
// raise instead of returning one.
struct RejectCase {
  const char* name;
  TSelectQuery query;
};

class RejectedQuery : public testing::TestWithParam<RejectCase> {};

// The exception comes from the builder itself, so a caller never holds a text that it could run.
// The plain table is enough here, as the checks concern the query and not the table.
TEST_P(RejectedQuery, RaisesBeforeAnyStatement) {
  EXPECT_THROW(BuildSelectStatement(kTranslator, GetParam().query), ETolvaException);
}

// Field names, aliases, sort parts and In lists go into the statement as text and not as bound
// values, so their form is checked first. "n') or 1=1 --" would close the JsonGet call early,
// "a,b" would turn one alias into two columns, and the comma in "order by n," leaves an empty sort
// part. An In value must be one complete list, with nothing after its closing bracket. Two fields
// with one value leave "t" with nothing to compare to.
const RejectCase kRejectCases[] = {
    {"FieldWithQuote", {{"n') or 1=1 --"}, {"a"}, {}, 0, ""}},
    {"SelectFieldWithSpace", {{}, {}, {"n as x"}, 0, ""}},
    {"AliasWithComma", {{}, {}, {"n"}, so::Aliases, R"(["a,b"])"}},
    {"AliasListBroken", {{}, {}, {"n"}, so::Aliases, "[a"}},
    {"SortPartInjection", {{}, {}, {}, so::OrderBy, "order by n; drop table x"}},
    {"SortPartEmpty", {{}, {}, {}, so::OrderBy, "order by n,"}},
    {"InValueNotAList", {{"n"}, {"('a') or 1=1"}, {}, so::In, ""}},
    {"InValueUnclosedLiteral", {{"n"}, {"('a)"}, {}, so::In, ""}},
    {"ValuesMissing", {{"n", "t"}, {"a"}, {}, 0, ""}},
    {"EmptyFieldName", {{""}, {"a"}, {}, 0, ""}},
};

INSTANTIATE_TEST_SUITE_P(Unsafe, RejectedQuery, testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The service condition is built from the query alone. Without a table there are no index columns
// to choose and no id range to add, so the cases hold only the query and the text.
struct WhereCase {
  const char* name;
  TSelectQuery query;
  const char* where;
};

class ServiceWhere : public testing::TestWithParam<WhereCase> {};

// The leading blank belongs to the expected text. It comes with each field condition, which is why
// two blanks follow a joining "or" or "and".
TEST_P(ServiceWhere, IsExact) { EXPECT_EQ(BuildServiceWhere(GetParam().query), GetParam().where); }

// This form differs from the local statement in several ways. Texts are written as JSON strings in
// double quotes, so a"b becomes "a\"b", and id is sent as rowid. The word "where" is dropped from
// the caller's clause. When a clause and field conditions meet, both sides are bracketed: "(typ=1
// or typ=2) and (...)". An ordering clause is left out, and with Statement the clause is used
// alone while the field conditions are skipped.
const WhereCase kWhereCases[] = {
    {"TextAsJsonString", {{"n"}, {"a\"b"}, {}, 0, ""}, R"( JsonGet(data,'n') = "a\"b")"},
    {"IdBecomesRowid", {{"id"}, {"7"}, {}, 0, ""}, " rowid = 7"},
    {"ColumnTextStaysString", {{"lang"}, {"CZ"}, {}, 0, ""}, R"( lang = "CZ")"},
    {"JoinerBetweenConditionsOnly", {{"n", "t"}, {"a", "b"}, {}, so::Or, ""},
     R"( JsonGet(data,'n') = "a" or  JsonGet(data,'t') = "b")"},
    {"LikeQuotesInsideString", {{"n"}, {"ab"}, {}, so::Like, ""}, R"( JsonGet(data,'n') like "%ab%")"},
    {"ClauseLosesWhere", {{"n"}, {"a"}, {}, 0, "where typ=1 or typ=2"},
     R"( (typ=1 or typ=2) and (JsonGet(data,'n') = "a"))"},
    {"ClauseAlone", {{}, {}, {}, 0, "where typ=1"}, " typ=1"},
    {"NoCaseOnEveryComparison", {{"n", "t"}, {"a", "b"}, {}, so::NoCase, ""},
     R"( JsonGet(data,'n') = "a" collate nocase and  JsonGet(data,'t') = "b" collate nocase)"},
    {"OrderingClauseNotCopied", {{"n"}, {"('a','b')"}, {}, so::In | so::OrderBy, "order by n"},
     " JsonGet(data,'n') in ('a','b')"},
    {"StatementSkipsConditions", {{"n"}, {"a"}, {}, so::Statement, "where x=1"}, " x=1"},
    {"NoCase", {{"n"}, {"a"}, {}, so::NoCase, ""}, R"( JsonGet(data,'n') = "a" collate nocase)"},
    {"TypedBare", {{"typ"}, {"1"}, {}, so::Typed, ""}, " JsonGet(data,'typ') = 1"},
};

// Golden is used as the prefix for both suites of expected texts; the suite name behind it keeps
// cases such as NoCase, present in both tables, apart.
INSTANTIATE_TEST_SUITE_P(Golden, ServiceWhere, testing::ValuesIn(kWhereCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The member select: the statement as built with its JsonGet columns
// replaced by one data column, and where each result column comes from.
TEST(MemberSelect, ReadsRecordFieldsFromTheDataColumn) {
  // Columns count from 0 and ID takes place 0. In the case of real columns, name, lang and no are
  // statement columns 1, 2 and 3 and data follows as 4. Field x has no column of its own, so it
  // gets -1 and is read as a member of the data column.
  struct Case {
    const char* name;
    TQueryTable table;
    TSelectQuery query;
    const char* sql;
    // The names that the result shows. With aliases these are "key" and "text", not the record
    // fields n and t behind them.
    std::vector<std::string> names;
    std::vector<int> columns;  // statement column, -1 for a member
    // The data column is added once after the real columns, however many members are read from it,
    // so it is 1 when only record fields are selected.
    int dataColumn;
  } cases[] = {
      {"ConditionsAndOrdering", kTranslator, {{"typ"}, {"1"}, {"n", "t"}, so::OrderBy, "order by n desc"},
       "select ID ,data from translator where JsonGet(data,'typ') = '1' order by JsonGet(Data,'n') collate nocase "
       "desc",
       {"n", "t"}, {-1, -1}, 1},
      {"RealColumnsKeepTheirPlace", kIndexed, {{}, {}, {"name", "lang", "no", "x"}, 0, ""},
       "select ID ,indexchar as name,lang as lang,indexint as no,data from files", {"name", "lang", "no", "x"},
       {1, 2, 3, -1}, 4},
      {"Aliases", kTranslator, {{}, {}, {"n", "t"}, so::Aliases, R"(["key","text"])"},
       "select ID ,data from translator", {"key", "text"}, {-1, -1}, 1},
      {"RangeOfTwoSchemas", kProducer, {{}, {}, {"n"}, so::OwnOnly, ""},
       "select ID ,data from producer where id>=2000000", {"n"}, {-1}, 1},
  };
  for (const Case& c : cases) {
    const std::optional<TMemberSelect> select = BuildMemberSelect(c.table, c.query);
    // ASSERT and not EXPECT: the lines below dereference the optional, which must not happen when
    // it is empty. The size check below likewise guards the loop over the columns.
    ASSERT_TRUE(select) << c.name;
    EXPECT_EQ(select->sql, c.sql) << c.name;
    EXPECT_EQ(select->dataColumn, c.dataColumn) << c.name;
    ASSERT_EQ(select->columns.size(), c.names.size()) << c.name;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(select->columns[i].name, c.names[i]) << c.name << " " << i;
      EXPECT_EQ(select->columns[i].column, c.columns[i]) << c.name << " " << i;
      // A result column has exactly one source, either a statement column or a member name, so the
      // member is empty just when the column number is not negative.
      EXPECT_EQ(select->columns[i].member.empty(), c.columns[i] >= 0) << c.name << " " << i;
    }
  }
}

// An empty result is no error; it tells the caller to use the statement from BuildSelectStatement.
// Replacing JsonGet columns only pays when at least one record field is selected, and it must not
// remove an alias that the caller's own text may refer to.
TEST(MemberSelect, LeavesQueriesThatNeedTheStatementAsBuilt) {
  const TSelectQuery queries[] = {
      {{"n"}, {"a"}, {}, 0, ""},                          // every column
      {{"n"}, {"a"}, {"n"}, so::IDsOnly, ""},             // identifiers only
      {{}, {}, {"n"}, 0, "where n = 'a' order by n"},     // the caller's clause may name the alias
      {{}, {}, {"n"}, so::Statement, "select 1"},         // the caller's statement
      {{}, {}, {"id", "lang"}, 0, ""},                    // no record field
  };
  for (const TSelectQuery& q : queries) EXPECT_FALSE(BuildMemberSelect(kTranslator, q)) << q.clause;
  // Names are checked here as well, although the field no longer appears in a JsonGet column of
  // the select list. An unsafe field or alias raises and is not reported as an empty result.
  EXPECT_THROW(BuildMemberSelect(kTranslator, {{}, {}, {"n'"}, 0, ""}), ETolvaException);
  EXPECT_THROW(BuildMemberSelect(kTranslator, {{}, {}, {"n"}, so::Aliases, R"(["a b"])"}), ETolvaException);
}

// The same rule for field names holds for the service text: a quote in the name would end the
// JsonGet literal.
TEST(ServiceWhere, RejectsUnsafeFieldName) {
  EXPECT_THROW(BuildServiceWhere({{"n'"}, {"a"}, {}, 0, ""}), ETolvaException);
}

// Only the exact lower-case "id" is renamed; "ID" passes through as it is. The order and number of
// names stay the same, so results can be matched by place.
TEST(ServiceFieldNames, IdBecomesRowid) {
  EXPECT_EQ(ServiceFieldNames({"id", "n", "ID"}), (std::vector<std::string>{"rowid", "n", "ID"}));
}

// The check that In values must pass before they enter a statement unquoted. It accepts one
// bracketed list of quoted texts or numbers, which may be empty or have blanks after the commas.
TEST(SqlValueList, Forms) {
  for (const char* ok : {"('a','b')", "(1,-2.5)", "('O''Neil')", "()", "('a', 'b')", "('')"})
    EXPECT_TRUE(IsSqlValueList(ok)) << ok;
  // In "('a''')x" the doubled quote belongs to the text a', so the list ends properly and it is
  // the trailing x that fails. Names, expressions such as 'a'||x, a missing comma and a comma with
  // nothing after it are refused too.
  for (const char* bad : {"", "('a'", "(a)", "('a') or (1)", "('a''')x", "(1 2)", "(1,)", "('a'||x)"})
    EXPECT_FALSE(IsSqlValueList(bad)) << bad;
}

}  // namespace

// Workbooks holding what the model does not (tables, conditional formats, validations,
// frozen panes, comments, macros) made by openpyxl, read and written by us, and opened
// again by openpyxl and by LibreOffice; a template with a table filled with 1 000 rows
// that LibreOffice recalculates without an error.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "workbook/template_filler.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class KeptPartsInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "openpyxl is missing";
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    dir_ = fs::temp_directory_path() / ("tolva-kept-interop-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs a Python script in the folder; its standard output, or a failure.
  std::string python(const std::string& script) {
    std::ofstream(dir_ / "script.py") << script;
    const std::string command = "cd '" + dir_.string() + "' && /usr/bin/python3 script.py > out.txt 2>&1";
    const int rc = std::system(command.c_str());
    std::string out = readText(dir_ / "out.txt");
    EXPECT_EQ(rc, 0) << out;
    return out;
  }

  // LibreOffice converts the file (to "csv" or "xlsx"), with a profile of its own.
  std::string convert(const std::string& file, const std::string& filter, const std::string& outDir) {
    const std::string command = "cd '" + dir_.string() + "' && LANG=C.UTF-8 LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://" +
                                dir_.string() + "/profile --headless --convert-to '" + filter + "' --outdir " + outDir +
                                " " + file + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const fs::path stem = fs::path(file).stem();
    const std::string extension = filter.substr(0, filter.find(':'));
    return (dir_ / outDir / (stem.string() + "." + extension)).string();
  }

  fs::path dir_;
};

// Prints what openpyxl sees of the kept parts of a file.
const char* kDescribe = R"PY(
import sys, openpyxl
def describe(path, vba=False):
    wb = openpyxl.load_workbook(path, keep_vba=vba)
    ws = wb.worksheets[0]
    out = []
    out.append('freeze=%s' % ws.freeze_panes)
    for name, t in sorted(ws.tables.items()):
        out.append('table %s=%s' % (name, t.ref if hasattr(t, 'ref') else t))
    for cf in ws.conditional_formatting:
        out.append('cf=%s rules=%d' % (cf.sqref, len(cf.rules)))
    for dv in ws.data_validations.dataValidation:
        out.append('dv=%s type=%s' % (dv.sqref, dv.type))
    out.append('comments=%d' % sum(1 for row in ws.iter_rows() for c in row if c.comment))
    if vba:
        out.append('vba=%s' % (wb.vba_archive is not None and 'xl/vbaProject.bin' in wb.vba_archive.namelist()))
    return ' | '.join(out)
)PY";

}  // namespace

TEST_F(KeptPartsInterop, PartsTheModelDoesNotHoldSurviveOurWrite) {
  python(std::string(kDescribe) + R"PY(
from openpyxl.worksheet.table import Table, TableStyleInfo
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.comments import Comment
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws.append(['Name', 'Amount'])
for i in range(1, 6):
    ws.append(['n%d' % i, i * 10])
t = Table(displayName='Items', ref='A1:B6')
t.tableStyleInfo = TableStyleInfo(name='TableStyleMedium9', showRowStripes=True)
ws.add_table(t)
ws['D1'] = '=SUM(Items[Amount])'
ws.conditional_formatting.add('B2:B6', CellIsRule(operator='greaterThan', formula=['20'], fill=PatternFill('solid', bgColor='FFC7CE')))
dv = DataValidation(type='whole', operator='between', formula1='0', formula2='100')
ws.add_data_validation(dv)
dv.add('B2:B6')
ws.freeze_panes = 'A2'
ws['A1'].comment = Comment('not kept', 'tester')
wb.save('source.xlsx')
print(describe('source.xlsx'))
)PY");
  Workbook book = readXlsxFile((dir_ / "source.xlsx").string());
  writeXlsxFile(book, (dir_ / "ours.xlsx").string());

  // openpyxl opens our file and finds every kept part; the comment, not kept, is gone cleanly.
  const std::string seen = python(std::string(kDescribe) + "print(describe('ours.xlsx'))\n");
  EXPECT_NE(seen.find("freeze=A2"), std::string::npos) << seen;
  EXPECT_NE(seen.find("table Items=A1:B6"), std::string::npos) << seen;
  EXPECT_NE(seen.find("cf=B2:B6 rules=1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("dv=B2:B6 type=whole"), std::string::npos) << seen;
  EXPECT_NE(seen.find("comments=0"), std::string::npos) << seen;

  // LibreOffice reads the table reference and writes the parts back as it read them.
  const std::string csv = readText(convert("ours.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  EXPECT_NE(csv.find("Name,Amount,,150"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Err:"), std::string::npos) << csv;
  const std::string again = convert("ours.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo");
  const std::string lo = python(std::string(kDescribe) + "print(describe('" + again + "'))\n");
  EXPECT_NE(lo.find("table Items=A1:B6"), std::string::npos) << lo;
  EXPECT_NE(lo.find("cf=B2:B6"), std::string::npos) << lo;
  EXPECT_NE(lo.find("dv=B2:B6"), std::string::npos) << lo;
  // (Without a window LibreOffice writes no view settings, panes included.)
}

TEST_F(KeptPartsInterop, TheMacroProjectTravelsWithItsWorkbook) {
  // openpyxl keeps a macro project it was given: a package with one is made by hand.
  python(R"PY(
import openpyxl, zipfile
wb = openpyxl.Workbook()
wb.active['A1'] = 1
wb.save('plain.xlsx')
src = zipfile.ZipFile('plain.xlsx')
dst = zipfile.ZipFile('macro.xlsm', 'w', zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == '[Content_Types].xml':
        data = data.replace(b'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml',
                            b'application/vnd.ms-excel.sheet.macroEnabled.main+xml')
        data = data.replace(b'</Types>', b'<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/></Types>')
    if item.filename == 'xl/_rels/workbook.xml.rels':
        data = data.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>')
    dst.writestr(item, data)
dst.writestr('xl/vbaProject.bin', b'\xd0\xcf\x11\xe0 not a real project')
dst.close()
)PY");
  Workbook book = readXlsxFile((dir_ / "macro.xlsm").string());
  writeXlsxFile(book, (dir_ / "ours.xlsm").string());
  const std::string seen = python(std::string(kDescribe) + R"PY(
import zipfile
print(describe('ours.xlsm', vba=True))
print(zipfile.ZipFile('ours.xlsm').read('xl/vbaProject.bin'))
)PY");
  EXPECT_NE(seen.find("vba=True"), std::string::npos) << seen;
  EXPECT_NE(seen.find("not a real project"), std::string::npos) << seen;
}

TEST_F(KeptPartsInterop, AFilledTemplateKeepsItsTableFormatsAndValidationsOverTheFilledRows) {
  python(R"PY(
import openpyxl
from openpyxl.worksheet.table import Table, TableStyleInfo
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws.append(['Name', 'Amount'])
ws.append(['<#record.name>', '<#record.amount>'])
ws.append(['Total', '=SUM(Items[Amount])', '=SUM(B2:B2)', '=COUNTIF(Items[Amount],">500")'])
t = Table(displayName='Items', ref='A1:B2')
t.tableStyleInfo = TableStyleInfo(name='TableStyleMedium2', showRowStripes=True)
ws.add_table(t)
ws.conditional_formatting.add('B2', CellIsRule(operator='greaterThan', formula=['500'], fill=PatternFill('solid', bgColor='FFC7CE')))
dv = DataValidation(type='whole', operator='between', formula1='0', formula2='100000')
ws.add_data_validation(dv)
dv.add('B2')
wb.defined_names.append(DefinedName('__record__', attr_text='Data!$2:$2'))
wb.save('template.xlsx')
)PY");
  Workbook book = readXlsxFile((dir_ / "template.xlsx").string());
  boost::json::array records;
  for (int i = 1; i <= 1000; ++i) records.push_back(boost::json::object{{"name", "n" + std::to_string(i)}, {"amount", i}});
  TemplateData data;
  data.setTable("record", JsonRecordSource::fromArray(records));
  fillTemplate(book, data);
  writeXlsxFile(book, (dir_ / "filled.xlsx").string());

  const std::string seen = python(std::string(kDescribe) + "print(describe('filled.xlsx'))\n");
  EXPECT_NE(seen.find("table Items=A1:B1001"), std::string::npos) << seen;
  EXPECT_NE(seen.find("cf=B2:B1001"), std::string::npos) << seen;
  EXPECT_NE(seen.find("dv=B2:B1001"), std::string::npos) << seen;

  // LibreOffice recalculates every formula without an error: the table's reference,
  // the mapped range and the count over the table all see the 1 000 rows.
  const std::string csv = readText(convert("filled.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76", "csv"));
  EXPECT_NE(csv.find("n1000,1000"), std::string::npos);
  EXPECT_NE(csv.find("Total,500500,500500,500"), std::string::npos) << csv.substr(csv.size() > 200 ? csv.size() - 200 : 0);
  for (const char* error : {"Err:", "#NAME", "#REF", "#VALUE", "#DIV", "#N/A"})
    EXPECT_EQ(csv.find(error), std::string::npos) << error;
  const std::string again = convert("filled.xlsx", "xlsx:Calc MS Excel 2007 XML", "lo");
  const std::string lo = python(std::string(kDescribe) + "print(describe('" + again + "'))\n");
  EXPECT_NE(lo.find("cf=B2:B1001"), std::string::npos) << lo;
  EXPECT_NE(lo.find("dv=B2:B1001"), std::string::npos) << lo;
  EXPECT_NE(lo.find("table Items=A1:B1001"), std::string::npos) << lo;
}

// What the documentation pages and the data logs show of a variable.
#include "xvr.h"

#include "basemodl.h"
#include "htmldoc.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Masking with these three fields drops all other bits of a kind word, so the equality test
// against ApplKind::Mpc in DocPage is not upset by them.
constexpr KindWord KindBits = Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask;
// The transfer-function model, whose step-response elements the model
// tables of the variable pages show.
constexpr KindWord TransferFunctionModel = 0x500100;

// The label of the variable on the other side of an element.
const char* PartnerLabel(node* partner)
{
    if (partner->IsKind(XvrKind::Cvr))
        return "Cvr: ";
    if (partner->IsKind(XvrKind::Mvr))
        return "Mvr: ";
    // Dvr is the fallback: a partner that is neither Cvr nor Mvr gets this label without being
    // tested.
    return "Dvr: ";
}

const char* FirstText(node* obj)
{
    // A node that is not a cell, or a null pointer, fails the cast and gives an empty text, so the
    // caller can stream the result unchecked.
    auto* texts = dynamic_cast<cell*>(obj);
    return texts ? texts->GetText1() : "";
}

} // namespace

// ---------------------------------------------------------------------------
// Data log

bffr* Xvr::DataLogHistory(const char* tag)
{
    // Tags must match exactly, case included. An unknown tag gives nullptr, which DataLogValue
    // turns into a 0.
    if (std::strcmp(tag, "High") == 0)
        return &High;
    if (std::strcmp(tag, "Low") == 0)
        return &Low;
    if (std::strcmp(tag, "NomVal") == 0 || std::strcmp(tag, "ModelValue") == 0)
        return NomHistory();
    return nullptr;
}

void Xvr::DataLogValue(std::ostream& out, int i, int k)
{
    // Column 0 is the measured value and has no entry in the table, so the table's columns start
    // at 1: i = 3 reads columns[2].
    if (i == 0) {
        out << Meas(k).value;
        return;
    }
    const DataLogColumn* columns = nullptr;
    const int n = DataLogColumns(&columns);
    if (!columns || i > n) {
        out << 0;
        return;
    }
    const char* tag = columns[i - 1].tag;
    // State is read from sample k, while Mode and FinalStatus ignore k and give the variable's
    // present value for whichever sample is asked for.
    if (std::strcmp(tag, "State") == 0) {
        out << SmplBit::ShownStatus(Meas(k).status);
    } else if (std::strcmp(tag, "Mode") == 0) {
        out << Mode;
    } else if (std::strcmp(tag, "FinalStatus") == 0) {
        out << Status;
    } else {
        bffr* h = DataLogHistory(tag);
        if (h && h->HasData())
            out << (*h)(k).value;
        else
            out << 0;
    }
}

// ---------------------------------------------------------------------------
// Documentation page

void Xvr::HtmlRow(std::ostream& out, node* list)
{
    for (node* v = list ? list->First() : nullptr; v; v = v->Next()) {
        auto* x = dynamic_cast<Xvr*>(v);
        if (!x)
            continue;
        const std::string file = x->DocFile();
        out << "<tr><td size=20%><a href=" << HtmlLink(file) << "#_top_>" << HtmlLatin1(x->Name())
            << "</a></td>";
        // One cell is written for each of bits 0 to 30, even when blank, to keep the columns
        // aligned between rows. GrpType counts only where GrpMask is set: with GrpMask 6 and
        // GrpType 3, column 0 is blank, column 1 is "kritisk" and column 2 is "medlem".
        for (int i = 0; i <= 30; ++i) {
            const uint32_t bit = 1u << i;
            out << "<td size=10%>";
            if ((x->GrpMask & bit) && (x->GrpType & bit))
                out << "kritisk";
            else if (x->GrpMask & bit)
                out << "medlem";
            out << "</td>";
        }
        out << "</tr>\n";
    }
}

int Xvr::DocPage(int level, const char* typeText, const char* modelsTitle)
{
    WholeFile out;
    if (DocHead(out, typeText)) {
        BaseAppl* appl = GetAppl();
        BaseModl* model = appl ? appl->model : nullptr;
        // A null modelsTitle leaves out the model table. Testing model first also protects
        // appl->kind, since model is null whenever appl is.
        if (modelsTitle && model && (appl->kind & KindBits) == ApplKind::Mpc &&
            model->IsKind(TransferFunctionModel)) {
            out << modelsTitle << "<br>\n<center><table width=90% border=2>\n";
            std::vector<DocModelRow> rows;
            model->DocModelRows(this, rows);
            for (const DocModelRow& row : rows) {
                // Both pointers are dereferenced below, so a half-filled row is dropped whole.
                if (!row.partner || !row.element)
                    continue;
                const std::string partnerFile = row.partner->DocFile();
                const std::string elementFile = row.element->DocFile();
                out << "<tr>\n<td width=50%>" << PartnerLabel(row.partner) << "<a href=" << HtmlLink(partnerFile)
                    << "#_top_>" << HtmlLatin1(row.partner->Name()) << "</a> <br>"
                    << HtmlLatin1(FirstText(row.partner)) << "<br><br>Modell: <a href="
                    << HtmlLink(elementFile) << "#_top_>" << HtmlLatin1(row.element->Name())
                    << "</a> </td><td width=50%>";
                HtmlImage(out, row.element);
                out << "</td></tr>\n";
            }
            out << "</table></center>\n";
        }
        DocParams(out);
        DocTail(out);
    }
    // This runs even when DocHead fails, and its result is the only one the caller sees.
    return node::Doc(level);
}

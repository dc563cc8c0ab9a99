// The documentation page of the MPC application.
#include "vmpcappl.h"

#include "cvr.h"
#include "dvr.h"
#include "exprmodl.h"
#include "htmldoc.h"
#include "mvr.h"
#include "stepmodl.h"

#include <string>
#include <vector>

namespace {

// A cell linking a variable's page.
void LinkCell(std::ostream& out, node* var)
{
    // The link target goes through HtmlLink and the visible text through HtmlLatin1, because the
    // two land in different places of the HTML.
    out << "<td><a href=" << HtmlLink(var->DocFile()) << "#_top_>" << HtmlLatin1(var->Name()) << "</a></td> ";
}

// The table of the transfer-function model's step responses: a column per
// Mvr and then per Dvr, a row per controlled variable of the model.
void ModelTable(std::ostream& out, VmpcAppl& appl, ExprModl& model)
{
    // The inputs are gathered once because the heading and each row below walk this same vector,
    // which keeps every response under its own variable. With 2 Mvrs and 1 Dvr it holds 3 entries
    // and the table has 4 columns, the first for the row's name. List members that are no Xvr are
    // left out.
    std::vector<node*> inputs;
    for (node* list : {appl.Mvrs, appl.Dvrs})
        for (node* v = list->First(); v; v = v->Next())
            if (dynamic_cast<Xvr*>(v))
                inputs.push_back(v);

    out << "<center><table width=90% border=2>\n<tr>\n<td></td>\n";
    for (node* v : inputs)
        LinkCell(out, v);
    out << "\n</tr>\n";
    for (node* c = model.First(); c; c = c->Next()) {
        auto* link = dynamic_cast<ExprCvr*>(c);
        if (!link)
            continue;
        out << "<tr>\n";
        // A link without a Cvr still gets its row; the blank name cell keeps the responses from
        // sliding one column to the left.
        if (Cvr* cvr = link->GetCvr())
            LinkCell(out, cvr);
        else
            out << "<td></td> ";
        out << '\n';
        for (node* input : inputs) {
            // An element belongs to a column when its Ivr is the very same object, not merely one
            // of the same name. Elements with an empty A are passed over and the search goes on,
            // so the first one with values is drawn.
            StepModl* found = nullptr;
            for (node* e = link->First(); e && !found; e = e->Next()) {
                auto* element = dynamic_cast<StepModl*>(e);
                if (element && element->Ivr == input && element->A.Size() > 0)
                    found = element;
            }
            if (found) {
                out << "<td>";
                found->HtmlImage(out);
                out << "</td>\n";
            } else {
                out << "<td></td>\n";
            }
        }
        out << "</tr>\n";
    }
    out << "</table></center>\n";
}

} // namespace

// The page is written only when DocHead returns true. node::Doc runs with the same level in either
// case, and its result is the one returned.
int VmpcAppl::Doc(int level)
{
    WholeFile out;
    if (DocHead(out, "MPC-applikasjon")) {
        const std::string name = HtmlLatin1(Name());
        out << "<b>Utfyllende dokumentasjon: <a href=" << HtmlLink(std::string(Name()) + "_GenDok.html")
            << "#_top_>" << name << "_GenDok</a><br><br>\n";
        out << "<b>" << name << " inkluderer f&oslash;lgende variable:</b><br><br>\n";
        DocMembers(Mvrs, out, "Manipulerte variable:");
        DocMembers(Cvrs, out, "Kontrollerte variable:");
        DocMembers(Dvrs, out, "M&aring;lte forstyrrelser:");
        DocMembers(Xvrs, out, "Andre variable:");
        out << "<hr>\n";

        out << "<b>Viktige tuningsparametre i applikasjonen:</b><br><br>\n";
        DocMemberParams(Mvrs, out, "Low High Iv IvPrio Fulf MaxUp MaxDn MovePnlty Blocking");
        out << "<br>\n";
        DocMemberParams(Cvrs, out,
                        "Low High SetPnt LowPrio LowPnlty HighPrio HighPnlty SetPntPrio Fulf BiasTfilt Integ Eval");
        out << "<br><hr>\n";

        // Both conditions must hold for the model table: the model is an ExprModl and
        // ModelIsExpr() agrees. Without a model the cast gives null and the section is left out.
        if (auto* expr = dynamic_cast<ExprModl*>(model); expr && ModelIsExpr()) {
            out << "<b>" << name << " benytter f&oslash;lgende eksperimentelle modeller:</b><br>\n<br>\n";
            ModelTable(out, *this, *expr);
        }

        out << "<br><hr>\n<b>Gruppe-inndeling av variable:</b><br><br>\n<center><table width=90% border=2>\n";
        Xvr::HtmlRow(out, Mvrs);
        Xvr::HtmlRow(out, Cvrs);
        Xvr::HtmlRow(out, Dvrs);
        out << "</table></center><br>\n";
        DocParams(out);
        DocTail(out);
    }
    return node::Doc(level);
}

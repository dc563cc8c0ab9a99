// The MATLAB scripts of the identification: the captured and extended data,
// the windows, the candidate simulated over the data and the FIR and ARX
// fits, each written into the "modeldoc" folder for inspection and plots
// outside the system (they are never read back).
//
// Numbers are written as a stream writes them by default (6 significant
// digits); a data row ends with ";  ..." and a vector line is
// "name = [v1 v2 ... ]';".
#include "ident.h"

#include "cvr.h"
#include "logfile.h"
#include "mssg.h"
#include "outfile.h"
#include "stepmodl.h"
#include "globals.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

const char* const ModelDocDir = "modeldoc";
// Inside a bracketed MATLAB matrix the semicolon ends the row and the three dots continue the
// statement on the next line.
const char* const RowEnd = ";  ...";

// A vector line over count values given by at(i).
template <class At>
void VectorLine(std::ostream& out, const std::string& name, int count, At at)
{
    // The values are written as a row and the closing transpose makes them a column. The plot
    // commands rely on that: "[a b]" puts two such vectors side by side as two curves, which needs
    // equal lengths. A count of 0 leaves an empty matrix, which is still valid MATLAB.
    out << name << " = [";
    for (int i = 0; i < count; ++i)
        out << at(i) << ' ';
    out << "]';\n";
}

void VectorLine(std::ostream& out, const std::string& name, const Vector& v)
{
    VectorLine(out, name, v.Size(), [&v](int i) { return v[i]; });
}

} // namespace

// ---------------------------------------------------------------------------
// Names and files

std::string ModelDocName(const char* kind, const char* cvr, const char* input, int n)
{
    // Both names are tested before any text is built from them, because they become part of a file
    // path. The message guards against null since a refused name may be a null pointer.
    if (!ModelFileNameSafe(cvr) || !ModelFileNameSafe(input)) {
        PostMsg(1, CurRoot(),
                (std::string("Script name refused: ") + (cvr ? cvr : "") + "_" + (input ? input : "") +
                 " (\"..\", \"/\" and \"\\\" may not appear in it)")
                    .c_str());
        return std::string();
    }
    char name[256];
    const int len = std::snprintf(name, sizeof name, "modeldoc\\%s%s_%s_%d.m", kind, cvr, input, n);
    // snprintf returns the length the full text needs, without the terminating zero, so 255 still
    // fits in the buffer and 256 means the name was cut. A cut name is refused, since it could
    // lose its step number or ".m" and coincide with another script's name.
    if (len < 0 || len >= int(sizeof name)) {
        PostMsg(1, CurRoot(), (std::string("Script name too long: ") + kind + cvr + "_" + input).c_str());
        return std::string();
    }
    return name;
}

// The one place where the system's "modeldoc\" names become native paths.
std::string NativeModelDocPath(const std::string& name)
{
    const std::string prefix = "modeldoc\\";
    // Only the leading folder part is exchanged: "modeldoc\K_T1_F2_40.m" becomes
    // "modeldoc/K_T1_F2_40.m". A name without that prefix comes back unchanged.
    if (name.compare(0, prefix.size(), prefix) == 0)
        return std::string(ModelDocDir) + "/" + name.substr(prefix.size());
    return name;
}

void WriteModelDoc(const std::string& name, const std::string& text)
{
    // An empty name is how ModelDocName signals a refusal, which it has already reported, so
    // nothing more is logged here.
    if (name.empty())
        return;
    // The folder name is relative, so the scripts land under the process's current directory.
    if (!QFileInfo(QString::fromLatin1(ModelDocDir)).isDir())
        QDir().mkdir(QString::fromLatin1(ModelDocDir));
    WholeFile f;
    if (!f.Open(NativeModelDocPath(name), false, "*.m")) {
        LogPrintf("** UNABLE to open file %s **\n", name.c_str());
        return;
    }
    f << text;
    // Success is known only after Commit, so it is tested separately from Open. Both log lines
    // show the script name as the system writes it, with the backslash, not the native path.
    if (!f.Commit())
        LogPrintf("** UNABLE to write file %s **\n", name.c_str());
}

// ---------------------------------------------------------------------------
// Data scripts

std::string CaptureScript(const StepModl& e, const IdentSetup& s)
{
    std::ostringstream out;
    out << "% AT STEP " << s.N << ": CAPTURES DATA FOR " << s.cvr->Name() << " FROM MV/DV " << s.input->Name()
        << "\n\nRawData = [ ...\n";
    // Nraw sets the number of rows; Uraw, Yraw and, for an integrating variable, Yder must be at
    // least as long. Yder goes last so that the other columns keep their positions with or without
    // it.
    for (int i = 0; i < e.Nraw.Size(); ++i) {
        out << e.Nraw[i] << "  " << e.Uraw[i] << "  " << e.Yraw[i] << "  ";
        if (s.integ)
            out << e.Yder[i] << "  ";
        out << RowEnd << '\n';
    }
    out << "];\n";
    return out.str();
}

// d and start appear only in the heading text. The matrix holds the whole history as it stands in
// the element, not just the d added samples, so the element must already be extended when this is
// called.
std::string ExtendScript(const StepModl& e, const IdentSetup& s, int d, int start)
{
    std::ostringstream out;
    out << "% AT STEP " << s.N << ": EXTENDS DATA FOR " << s.cvr->Name() << " FROM MV/DV " << s.input->Name()
        << '\n'
        << "% Extends with " << d << " samples from " << start << " to " << s.N << '\n'
        << "% Rawdata contains columns: Nraw Uraw Yraw DPraw DSraw DWraw (Yder)\n"
        << "\nRawData = [ ...\n";
    for (int i = 0; i < e.Nraw.Size(); ++i) {
        out << e.Nraw[i] << "  " << e.Uraw[i] << "  " << e.Yraw[i] << "  " << e.DPraw[i] << "  " << e.DSraw[i]
            << "  " << e.DWraw[i] << "  ";
        if (s.integ)
            out << e.Yder[i] << "  ";
        out << RowEnd << '\n';
    }
    out << "];\n";
    return out.str();
}

std::string WindowScript(const StepModl& e, const IdentSetup& s)
{
    std::ostringstream out;
    out << "% AT STEP " << s.N << ": WINDOWS DATA FOR " << s.cvr->Name() << " FROM MV/DV " << s.input->Name()
        << '\n'
        << "% Columns: Ielem Nraw Uraw Yraw DPraw DSraw DWraw DataWindow Yfilt ResWindow (Yder)\n"
        << "\nWindowData = [ ...\n";
    // The first column is the zero-based index i, while MATLAB counts from 1: the row marked 0 is
    // WindowData(1,:).
    for (int i = 0; i < e.Nraw.Size(); ++i) {
        out << i << "  " << e.Nraw[i] << "  " << e.Uraw[i] << "  " << e.Yraw[i] << "  " << e.DPraw[i] << "  "
            << e.DSraw[i] << "  " << e.DWraw[i] << "  " << e.DataWindow[i] << "  " << e.Yfilt[i] << "  "
            << e.ResWindow[i] << "  ";
        if (s.integ)
            out << e.Yder[i] << "  ";
        out << RowEnd << '\n';
    }
    out << "];\n"
        << "\n% Data windows: Start  End   U0    Y0    Nstart   Nend\n"
        << "DataWindows = [ ...\n";
    // WndwStart and WndwEnd are indexes into the raw histories, matching the first column of
    // WindowData, and Nraw turns them into steps. With Nraw = 100, 101, 102, ... a window from 2
    // to 5 gets Nstart 102 and Nend 105. WndwEnd, U0 and Y0 need one entry per window.
    for (int w = 0; w < e.WndwStart.Size(); ++w)
        out << e.WndwStart[w] << "  " << e.WndwEnd[w] << "  " << e.U0[w] << "  " << e.Y0[w] << "  "
            << e.Nraw[e.WndwStart[w]] << "  " << e.Nraw[e.WndwEnd[w]] << "; ...\n";
    out << "];\n";
    return out.str();
}

std::string CmodlSimScript(const StepModl& e, const IdentSetup& s)
{
    std::ostringstream out;
    out << "% Matrix columns: Uraw Yraw Yfilt Ysim\n"
        << "Data = [ ...\n";
    // For an integrating variable the derivative takes the place of the raw output in the second
    // column. That column is only there for inspection; the plots use columns 1, 3 and 4.
    const Vector& y = s.integ ? e.Yder : e.Yraw;
    for (int i = 0; i < e.Nraw.Size(); ++i)
        out << e.Uraw[i] << "  " << y[i] << "  " << e.Yfilt[i] << "  " << e.Ysim[i] << "  ; ...\n";
    out << "];\n"
        << "figure(1);subplot(2,1,1);plot(Data(:,1));xlabel('Uraw');grid;subplot(2,1,2);plot(Data(:,[3 "
           "4]));xlabel('Yfilt og Ysim');grid;\n";
    return out.str();
}

// ---------------------------------------------------------------------------
// FIR and ARX scripts

std::string IdentScript(const StepModl& e, const IdentSetup& s, const IdentRun& run)
{
    const std::string cv = s.cvr->Name();
    const std::string mv = s.input->Name();
    // P starts every variable name in the script, for example FIR_T1_F2_u, so that FIR and ARX
    // results and different variable pairs can be loaded into one MATLAB workspace without
    // overwriting each other.
    const std::string P = std::string(run.arx ? "ARX_" : "FIR_") + cv + "_" + mv;
    const bool arx = run.arx;
    std::ostringstream out;

    out << "% AT STEP " << s.N << (arx ? ": CALCULATES SISO ARX MODEL FOR CV " : ": CALCULATES SISO FIR MODEL FOR CV ")
        << cv << " FROM MV/DV " << mv << "\n\n% MATLAB SCRIPT STARTS .......\n\n";

    // The data set.
    VectorLine(out, P + "_uraw", e.Uraw);
    VectorLine(out, P + "_yraw", e.Yraw);
    if (s.integ)
        VectorLine(out, P + "_yder", e.Yder);
    VectorLine(out, P + "_yfilt", e.Yfilt);

    // The identification rows, after the point before the first window.
    const int rows = run.total + 1;
    // Element 0 reads U0[0] even when the run has no rows, so at least one window must exist.
    // PlotU is read at i, not i - 1 like the run's vectors: it needs total + 1 entries, and its
    // own element 0 is not used.
    VectorLine(out, P + "_u", rows, [&](int i) { return i == 0 ? e.U0[0] : e.PlotU[i]; });
    // dy is a deviation from the start value of the row's own window, so that window's Y0 is added
    // back. With Y0 = 50, 60, a row in window 1 with dy = 0.5 is written as 60.5.
    VectorLine(out, P + "_y", rows, [&](int i) { return i == 0 ? e.Y0[0] : e.Y0[run.win[i - 1]] + run.dy[i - 1]; });
    // ymod is already absolute, so no start value is added.
    VectorLine(out, P + "_ymod", rows, [&](int i) { return i == 0 ? e.Y0[0] : run.ymod[i - 1]; });
    if (arx)
        VectorLine(out, P + "_ymodopen", rows, [&](int i) { return i == 0 ? e.Y0[0] : run.yopen[i - 1]; });

    // The new candidate.
    VectorLine(out, P, e.C.Size(), [&](int i) { return e.C[i]; });

    // Each window: its rows after the point before it.
    const int W = e.WndwStart.Size();
    // r0 is the first row of the current window. The rows must be grouped by rising window number:
    // win = 0 0 0 1 1 gives len 3 at r0 = 0, then len 2 at r0 = 3. A window without rows leaves r0
    // in place and gets vectors holding its start point only.
    int r0 = 0;
    for (int w = 0; w < W; ++w) {
        int len = 0;
        // The bound is tested first so that win is not read past the last row.
        while (r0 + len < run.total && run.win[r0 + len] == w)
            ++len;
        const std::string n = std::to_string(w);
        VectorLine(out, P + "_u_wndw" + n, len + 1, [&](int i) { return i == 0 ? e.U0[w] : e.U0[w] + run.du[r0 + i - 1]; });
        VectorLine(out, P + "_y_wndw" + n, len + 1, [&](int i) { return i == 0 ? e.Y0[w] : e.Y0[w] + run.dy[r0 + i - 1]; });
        VectorLine(out, P + "_ymod_wndw" + n, len + 1, [&](int i) { return i == 0 ? e.Y0[w] : run.ymod[r0 + i - 1]; });
        if (arx)
            VectorLine(out, P + "_ymodopen_wndw" + n, len + 1,
                       [&](int i) { return i == 0 ? e.Y0[w] : run.yopen[r0 + i - 1]; });
        // r0 may move on only after this window's vectors are written, as the lambdas above read
        // it by reference.
        r0 += len;
    }

    // Figure 1: the data.
    out << "figure(1)\n" << (s.integ ? "subplot(3,1,1)\n" : "subplot(2,1,1)\n") << "plot(" << P << "_uraw)\n"
        << "grid\n"
        << "xlabel('" << mv << " raw data');\n"
        << "title('Data for " << cv << " and " << mv << "');\n";
    // The filtered signal is drawn over the one it belongs with: the derivative for an integrating
    // variable, which then needs a third pane for the raw output, otherwise the raw output itself.
    if (s.integ)
        out << "subplot(3,1,2)\n"
            << "plot(" << P << "_yraw)\n"
            << "grid\n"
            << "xlabel('" << cv << " raw data');\n"
            << "subplot(3,1,3)\n"
            << "plot([" << P << "_yder " << P << "_yfilt])\n"
            << "grid\n"
            << "xlabel('" << cv << " derivative, raw and filtered');\n";
    else
        out << "subplot(2,1,2)\n"
            << "plot([" << P << "_yraw " << P << "_yfilt])\n"
            << "grid\n"
            << "xlabel('" << cv << " raw and filtered');\n";

    // Figure 2: the identification rows and the step response.
    const char* const rowsOf = arx ? "4" : "3";
    out << "figure(2)\n"
        << "subplot(" << rowsOf << ",1,1)\n"
        << "plot(" << P << "_u)\n"
        << "grid\n"
        << "xlabel('" << mv << "');\n"
        << "title('Modeling " << cv << " from steps in " << mv << "');\n"
        << "subplot(" << rowsOf << ",1,2)\n"
        << "plot([" << P << "_y " << P << "_ymod])\n"
        << "grid\n"
        << "xlabel('" << cv << (arx ? " measured and one-step model');\n" : " measured and model');\n");
    if (arx)
        out << "subplot(4,1,3)\n"
            << "plot([" << P << "_y " << P << "_ymodopen])\n"
            << "grid\n"
            << "xlabel('" << cv << " measured and open-loop model');\n";
    // rowsOf is both the number of panes and the position of the last one, so the step response
    // ends up at the bottom: subplot(3,1,3) for FIR, subplot(4,1,4) for ARX.
    out << "subplot(" << rowsOf << ",1," << rowsOf << ")\n"
        << "plot(" << P << ")\n"
        << "xlabel('Step response');\n"
        << '\n';

    // One figure per window.
    const char* const sub = arx ? "3" : "2";
    for (int w = 0; w < W; ++w) {
        const std::string n = std::to_string(w);
        // Figures 1 and 2 are taken, so window w is drawn in figure w + 3. The title counts from 1
        // but the variable names from 0: the first window is figure 3, "#1", with variables ending
        // in _wndw0.
        out << "figure(" << w + 3 << ")\n"
            << "subplot(" << sub << ",1,1)\n"
            << "plot(" << P << "_u_wndw" << n << ")\n"
            << "grid\n"
            << "xlabel('" << mv << "');\n"
            << "title('Data window #" << w + 1 << ": Modeling " << cv << " from steps in " << mv << "');\n"
            << "subplot(" << sub << ",1,2)\n"
            << "plot([" << P << "_y_wndw" << n << " " << P << "_ymod_wndw" << n << "])\n"
            << "grid\n"
            << "xlabel('" << cv << " measured and model');\n";
        // The open-loop vectors are written only for ARX, so a FIR script must not refer to them.
        if (arx)
            out << "subplot(3,1,3)\n"
                << "plot([" << P << "_y_wndw" << n << " " << P << "_ymodopen_wndw" << n << "])\n"
                << "grid\n"
                << "xlabel('" << cv << " measured and pure prediction model');\n";
    }
    out << "\n% MATLAB SCRIPT ENDS .......\n\n";
    return out.str();
}

// A single-input, single-output step-response model element: the response
// of one controlled variable to a unit step of one input variable, sampled
// at the system's step time. Three versions are kept side by side: A, the
// active model used by predictions and the controller; B, a backup; C, a
// candidate from identification or from transfer-function parameters.
//
// Coefficient k of A, B or C is the response at time (k + 1) * Nsecs after
// a unit step of the input at time 0 (the response at time 0 is 0).
//
// Model files hold A and B of one element: "models//" + name + ".mdf", or
// ".pdf" for the elements of a simulated process (below the root's
// "Procs"), which fall back to ".mdf". The file is the element's keyword
// lines after a "//        File=  " comment line:
//
//   //        File=  models//T1_U1.mdf
//            Text1=  ""
//            Text2=  ""
//            Atext=  "lag1=5"
//            Nsecs=  60
//            Amodl=  3
//        0.16667       0.30556       0.42130
//
// A file read on a system with another step time is resampled to it.
// StepModl has no object keyword; ExprIvr is its concrete class.
#pragma once

#include "node.h"
#include "vector.h"

#include <iosfwd>
#include <string>
#include <vector>

class Xvr;

// What the elements of one model say of their model files while the model
// is built at a start, so that a model of thousands of pairs without files
// writes a few lines, not thousands: a missing "models" folder is said
// once, the first pairs without a response one line each, and the rest in
// one line with their count. Outside a report (an operator's reading of
// one file) each element says its own.
class ModelFileReport {
public:
    explicit ModelFileReport(const char* model);
    ~ModelFileReport(); // says the count of the pairs not named
    ModelFileReport(const ModelFileReport&) = delete;
    ModelFileReport& operator=(const ModelFileReport&) = delete;
    // The report of the model being built, null when none.
    static ModelFileReport* Current();
    // Whether the "models" folder exists, looked at once; said the first
    // time it is missing.
    bool FolderExists();
    // A pair without a response: its line, logged while fewer than
    // MaxNamed were, else counted.
    void NoResponse(const std::string& line);

    static constexpr int MaxNamed = 10;

private:
    std::string model_;
    ModelFileReport* outer_;
    int folder_ = -1; // -1 not looked at, 0 missing, 1 there
    long long pairs_ = 0;
};

class StepModl : public grph {
public:
    StepModl();
    ~StepModl() override;

    // The grph drawing; nothing of its own.
    int Draw(int type) override;
    // Documentation page: type "Sprangresponsmodell", the image line, the
    // parameter table.
    int Doc(int level) override;
    // "Text1=", "Text2=", "Atext=", "Btext=", "Ctext=", "Nsecs=", "Amodl=",
    // "Bmodl=", "Cmodl=", "Nmodl=" (the system's model length). C and its
    // text are never read from or written to files.
    int Keywords() override;
    // Called when the candidate was replaced by a copy, deleted or applied.
    virtual void ModelChanged();

    // ---- Copies between the versions (the model forms' buttons).
    void BackupAmodl();  // B := A
    void EditAmodl();    // C := A
    void EditBmodl();    // C := B
    void BackupCmodl();  // B := the first CLength coefficients of C
    void DeleteBmodl();
    void DeleteCmodl();

    // ---- Model files.
    // Reads the element's model file; returns 1 when a file was read
    // without error, 0 when none was found, -1 when the name was refused or
    // the file was bad (reported; the element keeps its previous model).
    int ReadModelFile();
    // Writes the element's model file (the system's step time as Nsecs);
    // returns 1 when written, else 0 (reported in the log file).
    int WriteModelFile();
    // Reads model-file text from a stream (a file or a "MODL" message): the
    // keyword lines in any order, comments after a word ending in "/" or
    // "\". A value that cannot be read, a vector cut short or an impossible
    // step time is reported and the element keeps its previous model.
    // Returns 0 when the text was read cleanly.
    int ReadModl(std::istream& in);
    // The plot range from C, A and B (0 to 0 without coefficients).
    void CalcPlotRange();
    // Writes the element's image line for documentation pages.
    void HtmlImage(std::ostream& out);

    // Number of leading coefficients up to the point from which a step
    // response stays settled to its end (its count when it never settles).
    static int SettleLength(const FVector& v);
    // Fills every coefficient of target (already sized) from source by
    // linear interpolation on the source's time grid (0 at time 0, the last
    // value held beyond the end); steps in seconds, single precision.
    static void Resample(const FVector& source, float sourceStep, FVector& target, float targetStep);

    // ---- The candidate made active (the model property form's apply).
    // C, cut to its settling length, becomes A and the old A the new
    // candidate, so that applying twice restores both. The new model is
    // announced: on a remote display it goes to the master as "MODL";
    // elsewhere the owning MPC application is told to rebuild its model
    // matrices, the model goes as "MODL" to the remote displays and peer
    // engines, and the model file is rewritten. An empty candidate is
    // refused with a message. Returns 1 when applied, else 0.
    int ApplyCmodl();
    // A candidate from the most recent step of the input in the recorded
    // history: the output's response after the step divided by the step.
    // No step (or a zero one) is reported and C kept. Returns 1 when C was
    // replaced, else 0.
    int MakeLastStepModel();

    // ---- Identification from captured plant data. Each operation also
    // writes a MATLAB script into the "modeldoc" folder.
    // Captures the histories of the input and the controlled variable.
    void WriteCaptureData();
    // Appends the samples since the last capture (a capture when empty).
    void WriteExtendData();
    // Marks, filtered output and the windows that each begin with an input
    // move (the output taken lead steps later); returns the number of
    // windows, 0 when there is none.
    int WriteWindowData(int lead);
    // Least-squares FIR and ARX fits over all windows into C.
    void IdentFir();
    void IdentArx();
    // Simulates C over the captured data into Ysim (empty without C).
    void WriteCmodlSim();

    // ---- Operator interface.
    void SetText1(const char* text);
    void SetText2(const char* text);
    void SetAtext(const char* text);
    void SetBtext(const char* text);
    void SetCtext(const char* text);
    // The candidate's coefficients (drawn in the model plot) as one member
    // update, "Cmodl=" with the count and the values: applied, recorded in
    // the change log and forwarded like the other setters.
    void SetCmodl(const std::vector<double>& c);
    bool IsChanged() const { return InUse != 0; }
    // The steady-state gain: the last coefficient of A (0 without A).
    double GetGain() const { return A.Size() > 0 ? double(A[A.Size() - 1]) : 0.0; }
    double GetFiltFactor() const { return FiltFactor; }
    void SetFiltFactor(double v);
    double GetFIRsmooth() const { return FIRsmooth; }
    void SetFIRsmooth(double v);
    double GetArxNu() const { return ArxNu; }
    void SetArxNu(double v);
    double GetArxNy() const { return ArxNy; }
    void SetArxNy(double v);
    double GetArxNd() const { return ArxNd; }
    void SetArxNd(double v);

    // ---- Getters.
    float GetPlotMax() const { return PlotMax; }
    float GetPlotMin() const { return PlotMin; }
    const char* GetFileExt() const { return FileExt; }
    // Whether the element lies below the root's "Procs" (a simulated
    // process): its model file is then ".pdf", falling back to ".mdf".
    bool BelowProcs() const;
    const char* GetAtext() const { return Atext.Text(); }
    const char* GetBtext() const { return Btext.Text(); }
    const char* GetCtext() const { return Ctext.Text(); }
    int GetCLength() const { return CLength; }
    int GetInUse() const { return InUse; }

    // ---- Fields (PlotMax of grph is the upper plot bound).
    Xvr* Ivr = nullptr;   // input variable (Mvr or Dvr), set by the owning model
    float Nsecs = 0.0f;   // "Nsecs=": sample time of the coefficients, seconds
    char FileExt[8] = {0}; // ".mdf" or ".pdf" of the file last read or written
    FVector A;            // "Amodl=": active model
    FVector B;            // "Bmodl=": backup
    FVector C;            // "Cmodl=": candidate
    cstr Atext;           // "Atext=", "Btext=", "Ctext=": descriptions
    cstr Btext;
    cstr Ctext;
    int CLength = 0;      // usable length of C
    int InUse = 0;        // 1 once A took part in a prediction step
    float FiltFactor = 0.0f; // identification settings (declared by ExprIvr)
    float FIRsmooth = 0.1f;
    int ArxNu = 5;
    int ArxNy = 5;
    int ArxNd = 0;
    float PlotMin = 0.0f; // lower plot bound

    // ---- Identification data: one entry per captured step, oldest first
    // (kept in memory only, replaced by the next capture).
    IVector Nraw;       // step number of the sample
    Vector Uraw;        // input value
    Vector Yraw;        // output value in the controller's scale
    Vector Yder;        // integrating output only: increment of Yraw
    IVector DPraw;      // data period: +1 after each gap
    IVector DSraw;      // selection: 1 use, 0 discard (set by the identification form)
    IVector DWraw;      // kept beside DPraw; written to the scripts only
    IVector DataWindow; // DPraw * DSraw: 0 discarded, else the period
    Vector Yfilt;       // filtered output (or its increments)
    IVector ResWindow;  // window number of each sample (1 the first, 0 none)
    // One entry per window: first and last sample, input before it and
    // filtered output at its start, sample count (the first one plus 1).
    IVector WndwStart;
    IVector WndwEnd;
    Vector U0;
    Vector Y0;
    IVector WndwLen;
    // The identification rows laid end to end (one more at the front).
    Vector PlotU;
    Vector PlotY;
    Vector PlotYmod;
    Vector Ysim;        // C simulated over the data

protected:
    // Refuses (and reports) a name that cannot name a model file.
    bool NameRefused() const;
    // Told the candidate's coefficient of largest magnitude whenever the
    // plot range is recomputed (ExprIvr takes it as its gain).
    virtual void CandidatePeak(float peak);
    // Posts "UNKNOWN model file key " with the token (the first ones only).
    void UnknownKey(const char* token, int& count);

private:
    // Set while a capture runs, so that the window detection it calls does
    // not capture again when the capture found no sample.
    bool capturing_ = false;
};

// ---- Model-file names.
// Whether an element name can name a model file: not empty and without
// "..", "/" or "\", so that the file stays inside the "models" folder.
bool ModelFileNameSafe(const char* name);
// The model file of an element as the system names it ("models//" + name +
// ext) and the path it is opened under on this platform ("models/" ...).
std::string ModelFileName(const char* name, const char* ext);
std::string NativeModelPath(const char* name, const char* ext);

#pragma once

// TfrmSFS, the import dialog: every setting of a sound analysis on three
// pages (Standard Settings, Formant Detection, Vocoder), named presets of the
// non-vocoder settings, and a help box that shows the hint of the control
// under the pointer. Above the pages, always in sight: the clip's length, the
// stretch to import and the frame period it gives, and the import method
// (the radio buttons decide it, never the page shown). Enter anywhere
// imports, Escape cancels. One dialog lives for the program's run and keeps
// its values between imports.

#include "import/import_settings.h"

#include <QDialog>
#include <QHash>

#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vocalith {

class IntSpinEdit;
class TfrmAddPreset;
class VocoderPage;

class TfrmSFS : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSFS(QWidget* parent = nullptr);
    ~TfrmSFS() override;

    // The caption names the file; the frame count starts at the document's,
    // and so does the frame period while "Keep clip length" is off.
    // True when the user chose Import.
    bool run(const std::string& file, int frameFormat, int speedAdjust = 64);
    // What a run uses: shown next time the dialog opens (FormActivate). The
    // clip's length is read here; the stretch starts at 0 and covers as much
    // of the clip as the FSeq can play at the clip's own length.
    void prepare(const std::string& file, int frameFormat, int speedAdjust = 64);

    // The settings as the controls hold them.
    ImportSettings settings() const;

    // Presets.
    void RefreshPresetList();
    void LoadPreset(const std::string& name);
    void SavePreset(const std::string& name);
    void DeletePreset(const std::string& name);

    // Handlers.
    void PresetChange();
    void PresetAddClick();
    void PresetDelClick();
    void YamahaClick();
    void MinFPChange();
    void PageControl1Change();

    // Controls by name.
    QComboBox* Preset = nullptr;
    QPushButton* PresetAdd = nullptr;
    QPushButton* PresetDel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* MemoHelp = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;
    QComboBox* cmbFrameCount = nullptr;
    IntSpinEdit* spPreAmp = nullptr;
    QCheckBox* PostNormalise = nullptr;
    QComboBox* cmbMethod = nullptr;
    IntSpinEdit* spVoiceBandwidth = nullptr;
    IntSpinEdit* spVoiceSkirt = nullptr;
    QCheckBox* ChooseVoice = nullptr;
    IntSpinEdit* spLPA = nullptr;
    IntSpinEdit* spLPF = nullptr;
    IntSpinEdit* MinFP = nullptr;
    IntSpinEdit* MaxFP = nullptr;
    IntSpinEdit* MaxFF = nullptr;
    QRadioButton* Yamaha = nullptr;
    QRadioButton* Oderic = nullptr;
    IntSpinEdit* spSplitFreq = nullptr;
    IntSpinEdit* spVV = nullptr;
    IntSpinEdit* spVU = nullptr;
    VocoderPage* vocoder = nullptr;
    TfrmAddPreset* addPreset = nullptr;
    // The import method.
    QRadioButton* rbFormantDetection = nullptr;
    QRadioButton* rbVocoder = nullptr;
    // The clip: its length, the stretch to import, the frame period.
    QLabel* lblClip = nullptr;
    QDoubleSpinBox* spStart = nullptr;
    QDoubleSpinBox* spLength = nullptr;
    QCheckBox* KeepLength = nullptr;
    QLabel* lblFramePeriod = nullptr;
    QLabel* lblClipNote = nullptr;

    // Shows the frame period and the note on the stretch for the current
    // choices; Import is enabled only when the stretch can be imported.
    void updateClip();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPresetRow();
    QWidget* buildClipRow();
    QWidget* buildStandardPage();
    QWidget* buildFormantPage();
    void watchChildren();
    void showHelpOf(QWidget* control);
    void checkMethod(QRadioButton* chosen);

    // Each part of a control that takes part in the help box, to its control.
    QHash<QObject*, QWidget*> helpOwner_;
    QWidget* presetRow_ = nullptr;
    QWidget* vvRow_ = nullptr;
    QWidget* splitRow_ = nullptr;
    int frameFormat_ = 3;
    int speedAdjust_ = 64;
    double clipSeconds_ = 0;   // 0: the length is not known before the analysis
};

}  // namespace vocalith

#include "settings/config_dialog.h"

#include "settings/int_spin_edit.h"
#include "settings/settings_store.h"
#include "ui/hint.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vocalith {
namespace {

constexpr const char* kNone = "None";
constexpr const char* kDefaultAudioOut = "Default";
// The synthesizer plays a bandwidth above 99 as 99: the dialog offers what it plays.
constexpr int kBandwidthMin = 0, kBandwidthMax = 99;
constexpr int kSkirtMin = 0, kSkirtMax = 7;

// A port that cannot be reached stays closed; the dialog carries on without a word.
template <class F>
void Quietly(F&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// "None" first, then every device in the order the MIDI system numbers them.
void FillList(QListWidget* list, const ConfigPort& port)
{
    list->clear();
    list->addItem(QString::fromUtf8(kNone));
    if (!port)
        return;
    std::vector<std::string> names;
    Quietly([&] { names = port.deviceNames(); });
    for (const std::string& name : names)
        list->addItem(QString::fromStdString(name));
}

// The row of a stored port name: "None" for none, no row for a port that is
// not there now.
int PortRow(const QListWidget* list, const ConfigPort& port, const std::string& name)
{
    if (name.empty())
        return 0;
    if (!port)
        return -1;
    std::vector<std::string> names;
    for (int row = 1; row < list->count(); ++row)
        names.push_back(list->item(row)->text().toStdString());
    const int found = port.find(names, name);
    return found < 0 ? -1 : found + 1;
}

// The name a row stands for: empty for "None"; the stored name when nothing
// is chosen (a port that is missing now may come back).
std::string PortName(const QListWidget* list, int row, const std::string& stored)
{
    if (row < 0)
        return stored;
    return row == 0 ? std::string() : list->item(row)->text().toStdString();
}

// Selects a row; one outside the list selects nothing.
void SelectRow(QListWidget* list, int row)
{
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

int SelectedRow(const QListWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

}  // namespace

TfrmConfig::TfrmConfig(ConfigPort midiInput, ConfigPort midiOutput, std::function<void(int)> setDumpInterval,
                       QWidget* parent)
    : QDialog(parent), MidiInput1(std::move(midiInput)), MidiOutput1(std::move(midiOutput)), setDumpInterval_(std::move(setDumpInterval))
{
    setObjectName("frmConfig");
    setWindowTitle("Configuration");

    auto* ports = new QGroupBox("Ports", this);
    ListBox1 = new QListWidget(ports);
    ListBox1->setObjectName("ListBox1");
    SetHint(ListBox1, "Midi Inport. All incoming midi data will be automatically echoed to the selected midi outport.");
    ListBox2 = new QListWidget(ports);
    ListBox2->setObjectName("ListBox2");
    SetHint(ListBox2, "Midi Outport");
    lstAudioOut = new QListWidget(ports);
    lstAudioOut->setObjectName("lstAudioOut");
    SetHint(lstAudioOut, "Audio Out. Where Play sends the sound of the FSeq. Default takes the sound system's own choice.");
    auto* portsLayout = new QGridLayout(ports);
    portsLayout->addWidget(new QLabel("Midi In", ports), 0, 0);
    portsLayout->addWidget(new QLabel("Midi Out", ports), 0, 1);
    portsLayout->addWidget(new QLabel("Audio Out", ports), 0, 2);
    portsLayout->addWidget(ListBox1, 1, 0);
    portsLayout->addWidget(ListBox2, 1, 1);
    portsLayout->addWidget(lstAudioOut, 1, 2);

    auto* buffer = new QGroupBox("Sysex buffer settings", this);
    BlockSize = new IntSpinEdit(buffer);
    BlockSize->setObjectName("BlockSize");
    BlockSize->setRange(kBlockSize.minValue, kBlockSize.maxValue);
    SetHint(BlockSize, "Size of each block of Sysex bytes that gets to the midi output. If you experience buffer "
                       "overflows somewhere in your setup, decrease this value.");
    DumpInterval = new IntSpinEdit(buffer);
    DumpInterval->setObjectName("DumpInterval");
    DumpInterval->setRange(kDumpInterval.minValue, kDumpInterval.maxValue);
    SetHint(DumpInterval, "Interval at which each block gets sent. Lower values makes sending faster. If you "
                          "experience buffer overflows somewhere in your setup, increase this value.");
    DeviceNumber = new IntSpinEdit(buffer);
    DeviceNumber->setObjectName("DeviceNumber");
    DeviceNumber->setRange(kDeviceNumber.minValue, kDeviceNumber.maxValue);
    SetHint(DeviceNumber, "Device Number. The synthesizer takes only messages that carry its own device number "
                          "(set on the synthesizer in its MIDI settings).");
    auto* bufferLayout = new QGridLayout(buffer);
    bufferLayout->addWidget(new QLabel("Block Size", buffer), 0, 0);
    bufferLayout->addWidget(BlockSize, 0, 1);
    bufferLayout->addWidget(new QLabel("Byte", buffer), 0, 2);
    bufferLayout->addWidget(new QLabel("Dump Interval", buffer), 1, 0);
    bufferLayout->addWidget(DumpInterval, 1, 1);
    bufferLayout->addWidget(new QLabel("ms", buffer), 1, 2);
    bufferLayout->addWidget(new QLabel("Device Number", buffer), 2, 0);
    bufferLayout->addWidget(DeviceNumber, 2, 1);

    auto* preview = new QGroupBox("Sound preview", this);
    Bandwidth = new IntSpinEdit(preview);
    Bandwidth->setObjectName("Bandwidth");
    Bandwidth->setRange(kBandwidthMin, kBandwidthMax);
    SetHint(Bandwidth, "Bandwidth of the voiced operators when the FSeq is played or saved as sound: higher "
                       "values give wider formants. The synthesizer takes it from the voice, not from the FSeq; "
                       "40 is about 200 Hz wide.");
    Skirt = new IntSpinEdit(preview);
    Skirt->setObjectName("Skirt");
    Skirt->setRange(kSkirtMin, kSkirtMax);
    SetHint(Skirt, "Skirt of the voiced operators when the FSeq is played or saved as sound, as the "
                   "synthesizer's voice editor counts it: 0 is a plain sin\u00b2 grain; higher values give "
                   "narrower grains, so wider, smoother formant skirts. The synthesizer takes it from the voice.");
    NormaliseWav = new QCheckBox("&Normalise .wav files to", preview);
    NormaliseWav->setObjectName("NormaliseWav");
    SetHint(NormaliseWav, "When on, a .wav file saved from the editor has its loudest sample brought to the level "
                          "beside; when off, it keeps the level Play has.");
    WavPeakDb = new IntSpinEdit(preview);
    WavPeakDb->setObjectName("WavPeakDb");
    WavPeakDb->setRange(kWavPeakDb.minValue, kWavPeakDb.maxValue);
    SetHint(WavPeakDb, "The peak of a normalised .wav file, in dB of full scale (-60 to 0).");
    connect(NormaliseWav, &QCheckBox::toggled, WavPeakDb, &QWidget::setEnabled);
    auto* previewLayout = new QGridLayout(preview);
    previewLayout->addWidget(new QLabel("Bandwidth", preview), 0, 0);
    previewLayout->addWidget(Bandwidth, 0, 1);
    previewLayout->addWidget(new QLabel("Skirt", preview), 1, 0);
    previewLayout->addWidget(Skirt, 1, 1);
    previewLayout->addWidget(NormaliseWav, 2, 0);
    previewLayout->addWidget(WavPeakDb, 2, 1);
    previewLayout->addWidget(new QLabel("dBFS", preview), 2, 2);

    auto* drawing = new QGroupBox("Drawing", this);
    PeakSnapModifier = new QComboBox(drawing);
    PeakSnapModifier->setObjectName("PeakSnapModifier");
    for (const char* name : kPeakSnapKeyNames)
        PeakSnapModifier->addItem(name);
    SetHint(PeakSnapModifier, "The key held while drawing a formant to put it on the band the source's spectrogram "
                              "shows. Choose one your desktop leaves alone: many move a window on Alt or Meta with a drag.");
    auto* drawingLayout = new QGridLayout(drawing);
    drawingLayout->addWidget(new QLabel("Snap to the spectrogram with", drawing), 0, 0);
    drawingLayout->addWidget(PeakSnapModifier, 0, 1);
    drawingLayout->setColumnStretch(2, 1);

    lblHint = new QLabel(this);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    lblHint->setMinimumHeight(3 * lblHint->fontMetrics().lineSpacing());
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    SetHint(btnOk, "OK. Saves settings and closes this dialog");
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    SetHint(btnCancel, "Cancel. Closes this dialog without saving settings");
    btnApply = new QPushButton("&Apply", this);
    btnApply->setObjectName("btnApply");
    btnApply->setAutoDefault(false);
    SetHint(btnApply, "Apply. Saves settings");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ports, 1);
    layout->addWidget(buffer);
    layout->addWidget(preview);
    layout->addWidget(drawing);
    layout->addWidget(lblHint);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmConfig::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmConfig::btnCancelClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmConfig::btnApplyClick);

    // The hint field follows the mouse over the dialog and everything on it,
    // the inner parts of lists and spin edits included.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

void TfrmConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TfrmConfig::FormActivate()
{
    setCursor(Qt::WaitCursor);
    // Devices are listed with the ports closed. Close both whatever the
    // settings say: a port opened by an Apply whose write failed is open too.
    if (MidiInput1)
        Quietly([&] { MidiInput1.close(); });
    if (MidiOutput1)
        Quietly([&] { MidiOutput1.close(); });
    FillList(ListBox1, MidiInput1);
    FillList(ListBox2, MidiOutput1);
    const TGlobals& g = Globals();
    SelectRow(ListBox1, PortRow(ListBox1, MidiInput1, g.midiinport));
    SelectRow(ListBox2, PortRow(ListBox2, MidiOutput1, g.midioutport));
    unsetCursor();
    BlockSize->setValue(g.BlockSize);
    DumpInterval->setValue(g.DumpInterval);
    DeviceNumber->setValue(g.DeviceNumber);

    lstAudioOut->clear();
    lstAudioOut->addItem(QString::fromUtf8(kDefaultAudioOut));
    if (listAudioOutputs_)
        for (const std::string& name : listAudioOutputs_())
            lstAudioOut->addItem(QString::fromStdString(name));
    // A stored output that is not there now stays unselected, as a missing MIDI port does.
    const auto found = lstAudioOut->findItems(QString::fromStdString(g.AudioOut), Qt::MatchExactly);
    SelectRow(lstAudioOut, g.AudioOut.empty() ? 0 : found.isEmpty() ? -1 : lstAudioOut->row(found.front()));
    Bandwidth->setValue(g.Bandwidth);
    Skirt->setValue(g.Skirt);
    NormaliseWav->setChecked(g.NormaliseWav);
    WavPeakDb->setValue(ClampSetting(kWavPeakDb, g.WavPeakDb));
    WavPeakDb->setEnabled(g.NormaliseWav);
    PeakSnapModifier->setCurrentIndex(ClampSetting(kPeakSnapModifier, g.PeakSnapModifier));
    shown_ = choices();
    // An earlier width in hertz and an earlier skirt are stored as the
    // bandwidth and the skirt at the next Apply.
    if (!ReadIniString(kFormantBandwidth.section, kFormantBandwidth.key, "").empty())
        shown_.bandwidth = -1;
    if (!ReadIniString(kOldSkirt.section, kOldSkirt.key, "").empty())
        shown_.skirt = -1;
}

TfrmConfig::Choices TfrmConfig::choices() const
{
    Choices c;
    c.midiIn = PortName(ListBox1, SelectedRow(ListBox1), Globals().midiinport);
    c.midiOut = PortName(ListBox2, SelectedRow(ListBox2), Globals().midioutport);
    c.audioRow = SelectedRow(lstAudioOut);
    if (c.audioRow > 0)
        c.audioOut = lstAudioOut->item(c.audioRow)->text().toStdString();
    c.dumpInterval = DumpInterval->value();
    c.blockSize = BlockSize->value();
    c.deviceNumber = DeviceNumber->value();
    c.bandwidth = Bandwidth->value();
    c.skirt = Skirt->value();
    c.normaliseWav = NormaliseWav->isChecked();
    c.wavPeakDb = WavPeakDb->value();
    c.peakSnapModifier = PeakSnapModifier->currentIndex();
    return c;
}

void TfrmConfig::Apply()
{
    // A value still being typed counts as if the field had been left.
    BlockSize->interpretText();
    DumpInterval->interpretText();
    DeviceNumber->interpretText();
    Bandwidth->interpretText();
    Skirt->interpretText();
    WavPeakDb->interpretText();
    const Choices now = choices();
    // "None" closes the port, also one an earlier Apply opened.
    if (MidiInput1)
        Quietly([&] { MidiInput1.openNamed(now.midiIn); });
    if (MidiOutput1)
        Quietly([&] { MidiOutput1.openNamed(now.midiOut); });
    if (setDumpInterval_)
        setDumpInterval_(now.dumpInterval);
    // Each write merges one key into the file as it is on disk now. The
    // first one stores every choice, so the file says the dialog has been seen.
    const bool all = !SettingsFileExists();
    if (all || now.midiIn != shown_.midiIn || now.midiOut != shown_.midiOut)
        StoreMidiPorts(now.midiIn, now.midiOut);
    const auto store = [all](const SettingKey& key, int value, int before) {
        if (all || value != before)
            WriteSetting(key, value);
    };
    store(kDumpInterval, now.dumpInterval, shown_.dumpInterval);
    store(kBlockSize, now.blockSize, shown_.blockSize);
    store(kDeviceNumber, now.deviceNumber, shown_.deviceNumber);
    // No choice keeps the stored output (one that is missing now may come back).
    if (now.audioRow >= 0 && (all || now.audioRow != shown_.audioRow || now.audioOut != shown_.audioOut))
        WriteIniString(kAudioSection, kAudioOutKey, now.audioOut);
    if (all || now.bandwidth != shown_.bandwidth) {
        WriteSetting(kBandwidth, now.bandwidth);
        // The width in hertz is now the bandwidth above.
        DeleteIniKey(kFormantBandwidth.section, kFormantBandwidth.key);
    }
    if (all || now.skirt != shown_.skirt) {
        WriteSetting(kSkirt, now.skirt);
        // The earlier skirt is now the skirt above.
        DeleteIniKey(kOldSkirt.section, kOldSkirt.key);
    }
    store(kNormaliseWav, now.normaliseWav ? 1 : 0, shown_.normaliseWav ? 1 : 0);
    store(kWavPeakDb, now.wavPeakDb, shown_.wavPeakDb);
    store(kPeakSnapModifier, now.peakSnapModifier, shown_.peakSnapModifier);
    shown_ = now;
}

void TfrmConfig::btnApplyClick()
{
    Guarded([&] { Apply(); });
}

void TfrmConfig::btnOkClick()
{
    // A failed write keeps the dialog open, so the user sees the settings were not stored.
    Guarded([&] {
        Apply();
        accept();
    });
}

void TfrmConfig::btnCancelClick() { reject(); }

void TfrmConfig::reject()
{
    reopenStoredPorts();
    QDialog::reject();
}

void TfrmConfig::reopenStoredPorts()
{
    // As at start-up: the ports the stored settings name, nothing written.
    const TGlobals& g = Globals();
    if (!g.midiinport.empty() && MidiInput1)
        Quietly([&] { MidiInput1.openNamed(g.midiinport); });
    if (!g.midioutport.empty() && MidiOutput1)
        Quietly([&] { MidiOutput1.openNamed(g.midioutport); });
}

QString TfrmConfig::hintAt(QWidget* widget) const
{
    // The inner parts of a control (a list's viewport, a spin edit's text
    // field) speak for the control that holds them.
    for (QWidget* w = widget; w && w != this; w = w->parentWidget())
        if (!w->statusTip().isEmpty())
            return w->statusTip();
    return statusTip();
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const QString hint = hintAt(widget);
            if (lblHint->text() != hint)
                lblHint->setText(hint);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vocalith

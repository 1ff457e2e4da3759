# tofseq.psc - formant detection for a Formant Sequence (FSeq) of the FS1R.
#
# Run by Vocalith as
#   praat --run --no-pref-files tofseq.psc SOUNDFOLDER SOUNDNAME RESULTFOLDER
#         MINPITCH MAXPITCH MAXFORMANT AMPLOWPASS FORMANTLOWPASS LEVELS
# (folders end in "/", numbers are whole hertz; LEVELS "no" leaves out the
# formant levels, for an import that fits them to the sound itself). It
# leaves in RESULTFOLDER:
#   formant.txt       Formant: the tracks of formants F1..F6, smoothed
#   pitch.txt         Pitch: the fundamental, every frame voiced
#   amp1.txt..amp6.txt  Intensity: how loud formant k is, in dB, per frame
#   vuv.txt           TextGrid: voiced ("V") and unvoiced ("U") stretches
# All files are Praat short text files on a common frame grid that spans the
# whole sound. The FS1R's operator k plays formant k: its frequency follows
# Fk and its level follows the loudness of the spectrum at Fk, so a silent
# stretch comes out at 0 dB (the silent level 127 on the synthesizer).
#
# Any failure ends the script with one line on standard error, which
# Vocalith shows to the user.

form Formant detection
    sentence soundFolder
    sentence soundName
    sentence resultFolder
    real minimumPitch 75
    real maximumPitch 500
    real maximumFormant 5000
    real amplitudeLowPass 50
    real formantLowPass 20
    word levels yes
endform

include analysis_common.praat

@checkPitchRange: minimumPitch, maximumPitch
if maximumFormant < 500
    exitScript: "The maximum formant frequency " + string$ (maximumFormant) + " Hz is too low to find formants"
endif
@readSound: soundFolder$ + soundName$
sound = readSound.sound
@checkDuration: sound, 3 / minimumPitch + 0.02
duration = readSound.duration
dt = readSound.timeStep

# ---- Formants -------------------------------------------------------------
# Burg's LPC method, five formants below the formant ceiling (the usual rule:
# 5000 Hz for a man, 5500 Hz for a woman); the sixth operator gets the
# formant that one more LPC pole pair finds in the next 20 per cent above it.
# A 25 ms window and the usual +6 dB/octave pre-emphasis above 50 Hz.
# Burg's method works on the sound resampled to twice its ceiling. Done here
# with a shorter interpolation (the sound is low-passed exactly all the same)
# it costs a third of the precise one, most of the analysis of a long clip.
@resampleInStretches: sound, maximumFormant * 2.4, 10
resampled = resampleInStretches.result
burg = To Formant (burg): dt, 6, maximumFormant * 1.2, 0.025, 50
removeObject: resampled
# Through a FormantGrid the tracks are interpolated over frames where a
# formant was not found and extended to both ends of the sound, so that the
# grid covers the sound from start to end.
grid = Down to FormantGrid
formant = To Formant: dt, 0.1
nFrames = Get number of frames
x1 = Get time from frame number: 1
formantCount = 6
for k to formantCount
    selectObject: formant
    track[k] = To Matrix: k
    # A formant the analysis never found takes its place in a neutral vocal
    # tract (a uniform tube: 500, 1500, 2500 ... Hz below a 5000 Hz ceiling).
    Formula: "if self = undefined or self <= 0 then " + fixed$ ((k - 0.5) * maximumFormant / 5, 3) +
    ... " else self fi"
    # Fast formant jumps are artefacts of the tracking more often than
    # articulation: a low-pass of formantLowPass Hz over each track.
    @lowPass: track[k], formantLowPass
endfor
# The six tracks as the rows of one matrix on the same grid.
tracks$ = "0"
for k to formantCount
    tracks$ = "if row = " + string$ (k) + " then object [" + string$ (track[k]) + ", 1, col] else " +
    ... tracks$ + " fi"
endfor
tracks = Create Matrix: "tracks", 0, duration, nFrames, dt, x1, 0.5, formantCount + 0.5, formantCount,
... 1, 1, tracks$
# The result holds all six formants in every frame: a Formant object of the
# same grid from a FormantGrid of six, its frequencies set from the tracks.
out = Create FormantGrid: "formant", 0, duration, formantCount, 550, 1100, 60, 50
result = To Formant: dt, 0.1
Formula (frequencies): "object [" + string$ (tracks) + ", row, col]"
Save as short text file: resultFolder$ + "formant.txt"

# ---- Formant levels -------------------------------------------------------
# A broad-band spectrogram (5 ms Gaussian window, about 260 Hz analysis
# bandwidth) smooths away the harmonics and leaves the spectral envelope. The
# level of formant k in a frame is the envelope's power density at Fk, so it
# rises and falls with that formant's own loudness. It is scaled so that a
# pure tone reads its own intensity: a full-scale sine at 1000 Hz has density
# 19.69 Pa2/Hz in this spectrogram and 91 dB re 20 uPa, so dB = 10 log10
# (density / (4e-10 * 39.37)) - the harmonics within the analysis band of
# Fk count as the formant's power.
# So short a window also sees every glottal pulse come and go: the power
# ripples at the pitch. The spectrogram is therefore taken every millisecond,
# often enough that the ripple of any voice pitch is not folded down to a
# slow wobble, and each formant's power is averaged twice over one period of
# the pitch floor (a triangle two periods wide, which leaves an onset or an
# end as sharp as it can be) before it is sampled on the common grid; what is
# left of the ripple of a steady vowel is a fraction of one level step.
# Its frequency step is the bin of the window's own transform (86 Hz at
# 22.05 kHz), a third of its analysis bandwidth: read between two bins, the
# levels of speech differ from those of a grid twice as fine by 0.07 dB in
# the median and 0.17 dB in nine frames of ten (a level step is 0.75 dB), at
# half the cost.
# A spectrogram taken every millisecond of a long sound would be the largest
# thing the analysis holds, so it is taken ten seconds at a time, each
# stretch with a margin of its own sound on either side, and only the power
# at the six formants is kept: its memory does not grow with the sound's
# length.
if levels$ = "yes"
    nyquist = 0.5 / readSound.samplePeriod
    fine = min (dt, 0.001)
    top = min (nyquist, maximumFormant * 1.2 + 1000)
    power = Create Sound from formula: "power", formantCount, 0, duration, 1 / fine, "0"
    fineFrames = Get number of samples
    fineX1 = Get time from sample number: 1
    stretch = 10
    margin = 0.03
    stretchStart = 0
    while stretchStart < duration
        stretchEnd = min (duration, stretchStart + stretch)
        selectObject: sound
        part = Extract part: max (0, stretchStart - margin), min (duration, stretchEnd + margin),
        ... "rectangular", 1, "yes"
        sg = To Spectrogram: 0.005, top, fine, 94, "Gaussian"
        selectObject: power
        Formula (part): stretchStart, stretchEnd, 1, formantCount,
        ... "object (" + string$ (sg) + ", x, object (" + string$ (tracks) + ", x, row))"
        removeObject: part, sg
        stretchStart = stretchEnd
    endwhile
    removeObject: tracks
    for k to formantCount
        smoothed = Create Matrix: "power", 0, duration, fineFrames, fine, fineX1, 1, 1, 1, 1, 1,
        ... "object [" + string$ (power) + ", " + string$ (k) + ", col]"
        @boxcar: smoothed, 1 / minimumPitch
        @boxcar: smoothed, 1 / minimumPitch
        level[k] = Create Matrix: "level" + string$ (k), 0, duration, nFrames, dt, x1, 1, 1, 1, 1, 1,
        ... "max (0, 10 * log10 (max (1e-30, object (" + string$ (smoothed) + ", x, 1)) / 1.575e-8))"
        removeObject: smoothed
    endfor
    removeObject: power
    @gateLevels: formantCount
    for k to formantCount
        @lowPass: level[k], amplitudeLowPass
        @saveLevels: level[k], resultFolder$ + "amp" + string$(k) + ".txt"
    endfor
else
    removeObject: tracks
endif

# ---- Pitch and voicing ----------------------------------------------------
@pitchAndVoicing: sound, minimumPitch, maximumPitch, resultFolder$

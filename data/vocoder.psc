# vocoder.psc - a channel vocoder for an FSeq: fixed operator frequencies,
# levels measured in a band around each.
#
# Run by Vocalith as
#   praat --run --no-pref-files vocoder.psc SOUNDFOLDER SOUNDNAME RESULTFOLDER
#         F1 .. F8  H1 .. H8  PITCH
# (folders end in "/"). Fk is operator k's frequency in hertz ("0" for an
# operator without a key), Hk half the width of its band in hertz, PITCH
# "yes" or "no". It leaves in RESULTFOLDER:
#   amp1.txt..amp8.txt  Intensity: the level of band k, Fk - Hk to Fk + Hk, dB
#   pitch.txt           Pitch, only when PITCH is "yes"
#
# An operator without a key, with a band of no width, or above the Nyquist
# frequency of the sound stays silent. The level is the power of the band in
# a spectrogram with a 32 ms window, on the scale of Praat's Intensity, so it
# follows the loudness of that band over time; digital silence is 0 dB.

form Vocoder
    sentence soundFolder
    sentence soundName
    sentence resultFolder
    real f1 440
    real f2 659.25511382574
    real f3 880
    real f4 1318.51022765148
    real f5 1760
    real f6 2637.02045530296
    real f7 3520
    real f8 5274.04091060592
    real h1 109
    real h2 109
    real h3 110
    real h4 219
    real h5 220
    real h6 438
    real h7 441
    real h8 877
    word pitch yes
endform

include analysis_common.praat

@readSound: soundFolder$ + soundName$
sound = readSound.sound
@checkDuration: sound, 0.1
duration = readSound.duration
dt = readSound.timeStep
nFrames = floor (duration / dt)
x1 = (duration - (nFrames - 1) * dt) / 2
nyquist = 0.5 / readSound.samplePeriod

frequency# = {f1, f2, f3, f4, f5, f6, f7, f8}
half# = {h1, h2, h3, h4, h5, h6, h7, h8}
operators = 8
# A 32 ms window resolves bands down to about 60 Hz wide. Operators without
# a frequency or a band are silent.
low# = zero# (operators)
high# = zero# (operators)
for k to operators
    low# [k] = max (0, frequency# [k] - half# [k])
    high# [k] = min (nyquist, frequency# [k] + half# [k])
endfor
@bandLevels: sound, low#, high#, 0.032, 20, nFrames, dt, x1
for k to operators
    if frequency# [k] > 0 and half# [k] > 0 and high# [k] > low# [k]
        level[k] = bandLevels.level# [k]
    else
        removeObject: bandLevels.level# [k]
        @silentLevel: duration, nFrames, dt, x1
        level[k] = silentLevel.level
    endif
endfor
@gateLevels: operators
for k to operators
    @saveLevels: level[k], resultFolder$ + "amp" + string$ (k) + ".txt"
endfor

# The vocoder has no pitch range of its own: the usual range for speech,
# 75 to 600 Hz, covers men, women and children.
if pitch$ = "yes"
    @pitchAndVoicing: sound, 75, 600, resultFolder$
endif

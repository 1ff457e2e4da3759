# tofseq2.psc - the unvoiced part of an FSeq, split from the voiced part by
# frequency.
#
# Run by Vocalith as
#   praat --run --no-pref-files tofseq2.psc SOUNDFOLDER SOUNDNAME RESULTFOLDER
#         LOWEST SPLIT HIGHEST AMPLOWPASS FREQLOWPASS SPLITFREQ
# (folders end in "/", numbers are whole hertz). Vocalith passes HIGHEST
# 15000; after the vocoder LOWEST 1000 and SPLIT the crossover frequency, after
# formant detection LOWEST 300 and SPLIT the split frequency or 300 Hz,
# whichever is lower (the import then silences, in voiced stretches, the
# operators below the split); SPLITFREQ repeats the dialog's split frequency
# and is not needed here. It leaves in RESULTFOLDER:
#   uformant.txt          Formant: one frequency per unvoiced operator 1..6
#   uamp1.txt..uamp6.txt  Intensity: the loudness of each operator's band, dB
#
# Everything above the split is noise to the FS1R's unvoiced operators:
# fricatives (/s/ around 4-8 kHz, /f/ and /th/ spread wide), aspiration and
# breath. The range from the split (never below LOWEST) to HIGHEST (never
# above the Nyquist frequency) is cut into six bands of equal width on a
# logarithmic scale, one per unvoiced operator. Each band is split once more
# in two halves; the balance of their levels moves the operator's frequency
# between the halves' centres, so it follows where the noise is strongest
# (the band's spectral centre of gravity, roughly), and their sum is the
# operator's level. A sound whose sampling rate leaves no room above the
# split gives silent unvoiced operators.

form Unvoiced pass
    sentence soundFolder
    sentence soundName
    sentence resultFolder
    real lowest 1000
    real split 5500
    real highest 15000
    real amplitudeLowPass 50
    real frequencyLowPass 20
    real splitFrequency 5500
endform

include analysis_common.praat

@readSound: soundFolder$ + soundName$
sound = readSound.sound
@checkDuration: sound, 0.1
duration = readSound.duration
dt = readSound.timeStep
nFrames = floor (duration / dt)
x1 = (duration - (nFrames - 1) * dt) / 2

operators = 6
low = max (lowest, split)
high = min (highest, 0.5 / readSound.samplePeriod)
# A band needs some width to hold noise: an octave at least.
usable = high > 2 * low

# The operators' frequency tracks are written through a Formant object of
# the same grid, whose six formants are then set by formula.
grid = Create FormantGrid: "unvoiced", 0, duration, operators, 1000, 1000, 100, 100
uformant = To Formant: dt, 0.1
uFrames = Get number of frames
uX1 = Get time from frame number: 1
# Band edges of operator k and the centres of its two halves: the lower
# halves are bands 1..6 of the level analysis, the upper ones 7..12.
if usable
    edge# = zero# (2 * operators + 1)
    for i to 2 * operators + 1
        edge# [i] = low * (high / low) ^ ((i - 1) / (2 * operators))
    endfor
    halfLow# = zero# (2 * operators)
    halfHigh# = zero# (2 * operators)
    for k to operators
        halfLow# [k] = edge# [2 * k - 1]
        halfHigh# [k] = edge# [2 * k]
        halfLow# [operators + k] = edge# [2 * k]
        halfHigh# [operators + k] = edge# [2 * k + 1]
    endfor
    @bandLevels: sound, halfLow#, halfHigh#, 0.02, 80, uFrames, dt, uX1
endif
frequencies$ = "self"
for k to operators
    if usable
        lower = bandLevels.level# [k]
        upper = bandLevels.level# [operators + k]
        lowCentre = sqrt (edge# [2 * k - 1] * edge# [2 * k])
        highCentre = sqrt (edge# [2 * k] * edge# [2 * k + 1])
        # Power-weighted place between the two half-band centres, on a
        # logarithmic frequency scale.
        track[k] = Create Matrix: "track", 0, duration, uFrames, dt, uX1, 1, 1, 1, 1, 1,
        ... "lowCentre * (highCentre / lowCentre) ^ (10 ^ (object [upper, 1, col] / 10) /" +
        ... " (10 ^ (object [lower, 1, col] / 10) + 10 ^ (object [upper, 1, col] / 10)))"
        # The band's level: the power sum of its halves.
        level[k] = Create Matrix: "level", 0, duration, uFrames, dt, uX1, 1, 1, 1, 1, 1,
        ... "if object [lower, 1, col] = 0 and object [upper, 1, col] = 0 then 0 else" +
        ... " 10 * log10 (10 ^ (object [lower, 1, col] / 10) + 10 ^ (object [upper, 1, col] / 10)) fi"
        removeObject: lower, upper
        @lowPass: track[k], frequencyLowPass
    else
        track[k] = Create Matrix: "track", 0, duration, uFrames, dt, uX1, 1, 1, 1, 1, 1, string$ (split)
        @silentLevel: duration, uFrames, dt, uX1
        level[k] = silentLevel.level
    endif
    frequencies$ = "if row = " + string$ (k) + " then object [" + string$ (track[k]) + ", 1, col] else " +
    ... frequencies$ + " fi"
endfor
selectObject: uformant
Formula (frequencies): frequencies$
Save as short text file: resultFolder$ + "uformant.txt"

# The gate sets apart the noise
# floor of a recording from the fricatives, as in the voiced pass.
@gateLevels: operators
for k to operators
    @lowPass: level[k], amplitudeLowPass
    @saveLevels: level[k], resultFolder$ + "uamp" + string$ (k) + ".txt"
endfor

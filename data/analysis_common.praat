# analysis_common.praat - procedures shared by tofseq.psc, tofseq2.psc and
# vocoder.psc. Every level is in dB re 20 uPa, Praat's Intensity scale: a full
# scale sine wave reads about 91 dB, digital silence 0 dB. Vocalith turns
# dB into the synthesizer's level (0 loudest, 127 silent) at its 0.753 dB a
# step, after a gain of PreAmp per cent on the amplitude: level = 127 -
# (dB + 20 log10 (PreAmp / 100)) / 0.753, and 0 dB is always silent.

# Reads the sound, refuses what cannot be analysed, mixes stereo to mono.
# Sets .sound, .samplePeriod and .timeStep, the frame step of every result:
# 5 ms, finer for sounds under 2.56 s so that even a 512-frame FSeq gets a
# frame of its own from every analysis frame.
procedure readSound: .path$
    if not fileReadable (.path$)
        exitScript: "Cannot open the sound file " + .path$
    endif
    .object = nocheck Read from file: .path$
    if .object = undefined or .object = 0
        exitScript: "Praat cannot read " + .path$ + " as a sound"
    endif
    .type$ = selected$ ()
    if not startsWith (.type$, "Sound ")
        exitScript: .path$ + " holds no sound"
    endif
    # Both channels count: a voice panned to one side is kept whole.
    .channels = Get number of channels
    if .channels > 1
        .sound = Convert to mono
    else
        .sound = .object
    endif
    .samplePeriod = Get sampling period
    .duration = Get total duration
    # A sound whose loudest sample lies 60 dB or more below full scale holds
    # nothing but the noise floor of a recording.
    .peak = Get absolute extremum: 0, 0, "None"
    if .peak = undefined or .peak < 0.001
        exitScript: "The sound is silent or nearly so (its loudest sample lies 60 dB or more below full scale): there is nothing to analyse."
    endif
    .timeStep = max (0.001, min (0.01, .duration / 1024))
endproc

# The sound resampled to .rate Hz into .result. The low-pass before it is one
# Fourier transform of the whole sound, which for a long sound would be the
# largest thing the analysis ever holds (a minute at 22.05 kHz: 50 MB). So a
# sound longer than 10 s is resampled 10 s at a time, each stretch with 0.1 s
# of the sound on either side for the filter to settle, and the stretches are
# joined. The seams lie on the new sampling grid, and what is left of the
# filter's ringing at 0.1 s from a cut lies some 60 dB below the sound.
procedure resampleInStretches: .sound, .rate, .precision
    selectObject: .sound
    .duration = Get total duration
    if .duration <= 10
        .result = Resample: .rate, .precision
    else
        .stretch = round (10 * .rate) / .rate
        .margin = round (0.1 * .rate) / .rate
        .count = floor (.duration / .stretch)
        for .i to .count
            .start = (.i - 1) * .stretch
            .end = .i * .stretch
            if .i = .count
                .end = .duration
            endif
            selectObject: .sound
            .part = Extract part: max (0, .start - .margin), min (.duration, .end + .margin),
            ... "rectangular", 1, "yes"
            .resampled = Resample: .rate, .precision
            .piece [.i] = Extract part: .start, .end, "rectangular", 1, "yes"
            removeObject: .part, .resampled
        endfor
        selectObject: .piece [1]
        for .i from 2 to .count
            plusObject: .piece [.i]
        endfor
        .result = Concatenate
        for .i to .count
            removeObject: .piece [.i]
        endfor
    endif
endproc

procedure checkPitchRange: .floor, .ceiling
    if .floor <= 0 or .ceiling <= .floor
        exitScript: "The pitch range " + string$ (.floor) + " to " + string$ (.ceiling) + " Hz is empty"
    endif
endproc

# The pitch analysis needs three periods of the pitch floor in its window,
# the formant analysis a 50 ms window.
procedure checkDuration: .sound, .needed
    .needed = max (0.1, .needed)
    selectObject: .sound
    .duration = Get total duration
    if .duration < .needed
        exitScript: "The sound is too short to analyse: it lasts " + fixed$ (.duration, 3) +
        ... " s, at least " + fixed$ (.needed, 3) + " s are needed"
    endif
endproc

# Zero-phase low-pass of a one-row Matrix (a contour over frames): a
# one-pole filter run forward and then backward, so that nothing is delayed
# and both ends keep their values instead of being pulled towards zero.
# A cutoff at or above half the frame rate, or not positive, leaves the
# contour as it is.
procedure lowPass: .matrix, .cutoff
    selectObject: .matrix
    .dx = Get column distance
    if .cutoff > 0 and .cutoff < 0.5 / .dx
        .a = 1 - exp (-2 * pi * .cutoff * .dx)
        .formula$ = "if col = 1 then self else self [col - 1] + " + fixed$ (.a, 12) +
        ... " * (self - self [col - 1]) fi"
        Formula: .formula$
        .reversed = Copy: "reversed"
        Formula: "object [" + string$ (.matrix) + ", 1, ncol + 1 - col]"
        Formula: .formula$
        selectObject: .matrix
        Formula: "object [" + string$ (.reversed) + ", 1, ncol + 1 - col]"
        removeObject: .reversed
    endif
endproc

# Levels more than 60 dB below the loudest frame of the analysis are the
# recording's noise floor, not the voice: they become silence (0 dB). The
# matrices are level [1] .. level [.count].
procedure gateLevels: .count
    .loudest = 0
    for .k to .count
        selectObject: level [.k]
        .max = Get maximum
        .loudest = max (.loudest, .max)
    endfor
    .floor = .loudest - 60
    for .k to .count
        selectObject: level [.k]
        Formula: "if self < " + fixed$ (.floor, 6) + " then 0 else self fi"
    endfor
endproc

# Writes a one-row Matrix of dB values as an Intensity short text file.
procedure saveLevels: .matrix, .path$
    selectObject: .matrix
    .intensity = To Intensity
    Save as short text file: .path$
    removeObject: .intensity
endproc

# Band levels of the sound, in dB, per frame of a grid (.frames frames of
# .dx s from .x1), one band from .low# [k] to .high# [k] Hz each, into the
# new one-row Matrices .level# [k]. They come from spectrograms of the sound
# instead of a filter run over the whole sound per band: the power per
# frequency bin and frame is read once, and a band's power in a frame is the
# sum of its rows. .window is the analysis window (longer for narrower
# bands), .df the bin width. The spectrogram is taken ten seconds at a time,
# each stretch with a margin of its own sound on either side, so that a long
# sound needs no more memory than a short one; each frame of the grid takes
# the nearest frame of its stretch's spectrogram. A band holds the bins whose
# centres lie in it, at least the one nearest its centre. The 40.6 dB bring
# the spectrogram's power to the scale of Praat's Intensity: a white noise
# reads the same here as the intensity of the sound band-passed to the same
# band (measured, within 0.5 dB for bands of 200 Hz and wider).
procedure bandLevels: .sound, .low#, .high#, .window, .df, .frames, .dx, .x1
    selectObject: .sound
    .duration = Get total duration
    .count = size (.low#)
    .top = max (.high#)
    .nyquist = 0.5 / readSound.samplePeriod
    # The levels of every band, a channel each, on the frames of the grid.
    .start = .x1 - .dx / 2
    .all = Create Sound from formula: "bands", .count, .start, .start + .frames * .dx, 1 / .dx, "0"
    .stretch = 10
    .margin = 2 * .window + .dx
    .from = 0
    while .from < .duration
        .to = min (.duration, .from + .stretch)
        selectObject: .sound
        .part = Extract part: max (0, .from - .margin), min (.duration, .to + .margin), "rectangular", 1, "yes"
        .spectrogram = To Spectrogram: .window, min (.nyquist, .top + 2 * .df), .dx, .df, "Gaussian"
        .matrix = To Matrix
        removeObject: .part, .spectrogram
        .power## = Get all values
        .y1 = Get y of row: 1
        .dy = Get row distance
        .rows = Get number of rows
        .columns = Get number of columns
        .first = Get x of column: 1
        # Praat keeps the steps within what the window resolves: they may
        # differ from those asked for.
        .step = Get column distance
        removeObject: .matrix
        .column$ = "max (1, min (" + string$ (.columns) + ", round ((x - " + fixed$ (.first, 9) + ") / " +
        ... fixed$ (.step, 9) + ") + 1))"
        # The grid may reach a little beyond the sound: its first and last
        # frames go with the first and last stretch.
        .left = if .from = 0 then min (0, .start) else .from fi
        .right = if .to >= .duration then max (.duration, .start + .frames * .dx) else .to fi
        for .k to .count
            .rowLow = max (1, ceiling ((.low# [.k] - .y1) / .dy) + 1)
            .rowHigh = min (.rows, floor ((.high# [.k] - .y1) / .dy) + 1)
            if .rowHigh < .rowLow
                .rowLow = max (1, min (.rows, round (((.low# [.k] + .high# [.k]) / 2 - .y1) / .dy) + 1))
                .rowHigh = .rowLow
            endif
            .sum# = row# (.power##, .rowLow)
            for .r from .rowLow + 1 to .rowHigh
                .sum# = .sum# + row# (.power##, .r)
            endfor
            selectObject: .all
            Formula (part): .left, .right, .k, .k,
            ... "max (0, 10 * log10 (max (1e-30, bandLevels.sum# [" + .column$ + "] * " + fixed$ (.dy, 6) +
            ... ") / 4e-10) - 40.6)"
        endfor
        .power## = zero## (1, 1)
        .from = .to
    endwhile
    .level# = zero# (.count)
    for .k to .count
        .level# [.k] = Create Matrix: "band", 0, .duration, .frames, .dx, .x1, 1, 1, 1, 1, 1,
        ... "object [" + string$ (.all) + ", " + string$ (.k) + ", col]"
    endfor
    removeObject: .all
endproc

# A one-row Matrix of the grid holding nothing but silence.
procedure silentLevel: .duration, .frames, .dx, .x1
    .level = Create Matrix: "silent", 0, .duration, .frames, .dx, .x1, 1, 1, 1, 1, 1, "0"
endproc

# pitch.txt: the fundamental by autocorrelation between .floor and .ceiling
# Hz. The FS1R plays a pitch in every frame, so unvoiced frames take the pitch
# interpolated between their voiced neighbours (or the nearest one at either
# end); a sound without any voiced frame gets the geometric middle of the
# range. vuv.txt: the voiced and unvoiced stretches of the same analysis.
procedure pitchAndVoicing: .sound, .floor, .ceiling, .folder$
    selectObject: .sound
    .duration = Get total duration
    .pitch = To Pitch: 0, .floor, .ceiling
    .tier = Down to PitchTier
    .points = Get number of points
    if .points = 0
        Add point: .duration / 2, sqrt (.floor * .ceiling)
    endif
    .filled = To Pitch: readSound.timeStep, .floor, .ceiling
    Save as short text file: .folder$ + "pitch.txt"
    # The voicing map is read against the whole seconds of its duration, so
    # its times are stretched to the next whole second: the stretches then
    # keep their place relative to the sound.
    selectObject: .pitch
    .pulses = To PointProcess
    .vuv = To TextGrid (vuv): 0.02, 0.01
    Scale times to: 0, max (1, ceiling (.duration))
    Save as short text file: .folder$ + "vuv.txt"
    removeObject: .tier, .filled, .pulses, .vuv
endproc

# Running mean of a one-row Matrix over .width seconds (at least three
# columns), from prefix sums, so it costs the same for any width. Near the
# ends the mean takes the columns there are.
procedure boxcar: .matrix, .width
    selectObject: .matrix
    .dx = Get column distance
    .half = max (1, round (.width / .dx / 2))
    .sum = Copy: "sum"
    Formula: "if col = 1 then self else self + self [col - 1] fi"
    selectObject: .matrix
    .s$ = string$ (.sum)
    .h$ = string$ (.half)
    .g$ = string$ (.half + 1)
    Formula: "(object [" + .s$ + ", 1, min (ncol, col + " + .h$ + ")] - (if col > " + .g$ + " then object [" +
    ... .s$ + ", 1, col - " + .g$ + "] else 0 fi)) / (min (ncol, col + " + .h$ + ") - max (0, col - " + .g$ + "))"
    removeObject: .sum
endproc

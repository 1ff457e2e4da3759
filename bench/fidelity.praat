# fidelity.praat - measures one original sound against the rendering of the
# FSeq imported from it, with the same analysis settings for both.
#
#   praat --run fidelity.praat ORIGINAL RENDERING FRAMES OUTPUT
#
# The import spreads the whole sound over the FSeq's frames and the renderer
# plays them at its own frame length, so frame k stands at the same fraction
# (k + 0.5) / FRAMES of both sounds. For each frame OUTPUT gets one line:
#   k  f0Orig  f0Rend  F1Orig F2Orig F3Orig  F1Rend F2Rend F3Rend  mcd
# pitch and formants in hertz ("--undefined--" where unvoiced or not found),
# mcd the mel-cepstral distance of that frame in dB. A last line "bands" gives
# each sound's long-term spectrum in the octave bands of 63 Hz to 8 kHz (power
# in dB, the top band cut at 8 kHz): the original's eight, then the rendering's.

form Fidelity
    sentence original
    sentence rendering
    natural frames 512
    sentence output
endform

# One sample rate for both, so the mel filters are the same ones.
procedure analyse: .path$, .tag$
    .sound = Read from file: .path$
    .duration = Get total duration
    .resampled = Resample: 16000, 50
    .pitch = To Pitch: 0, 75, 600
    selectObject: .resampled
    .intensity = To Intensity: 75, 0, "no"
    selectObject: .resampled
    .formant = To Formant (burg): 0.005, 5, 5500, 0.025, 50
    selectObject: .resampled
    .ltas = To Ltas: 10
    for .b to 8
        .centre = 62.5 * 2 ^ (.b - 1)
        .power = Get mean: .centre / sqrt (2), min (8000, .centre * sqrt (2)), "energy"
        band'.tag$'[.b] = .power + 10 * log10 (min (8000, .centre * sqrt (2)) - .centre / sqrt (2))
    endfor
    removeObject: .ltas
    selectObject: .resampled
    .mel = To MelSpectrogram: 0.025, 0.01, 100, 100, 0
    .matrix = To Matrix: "yes"
    .rows = Get number of rows
    .columns = Get number of columns
    .x1 = Get x of column: 1
    .dx = Get column distance
    duration'.tag$' = .duration
    pitch'.tag$' = .pitch
    intensity'.tag$' = .intensity
    formant'.tag$' = .formant
    matrix'.tag$' = .matrix
    rows'.tag$' = .rows
    columns'.tag$' = .columns
    x1'.tag$' = .x1
    dx'.tag$' = .dx
endproc

@analyse: original$, "O"
@analyse: rendering$, "R"
if rowsO <> rowsR
    exitScript: "The two sounds have different mel filter banks"
endif
filters = rowsO
coefficients = 12
# Cepstrum of the log-amplitude mel spectrum in the usual scaling, where
# ln |A| = c0 + 2 sum c_i cos (...): c_i = (1/N) sum_j ln A_j cos (pi i (j - 0.5) / N),
# with ln A_j = dB_j * ln (10) / 20. The distance is then the usual
# (10 / ln 10) sqrt (2 sum (c_i - c'_i)^2) dB over c_1 .. c_12.
for i to coefficients
    for j to filters
        dct[i, j] = cos (pi * i * (j - 0.5) / filters) / filters * ln (10) / 20
    endfor
endfor

procedure cepstrum: .matrix, .column
    selectObject: .matrix
    for .i to coefficients
        .c[.i] = 0
    endfor
    for .j to filters
        .db = Get value in cell: .j, .column
        for .i to coefficients
            .c[.i] += dct[.i, .j] * .db
        endfor
    endfor
endproc

procedure column: .t, .x1, .dx, .columns
    .n = round ((.t - .x1) / .dx) + 1
    .n = max (1, min (.columns, .n))
endproc

deleteFile: output$
appendFileLine: output$, "durations", tab$, fixed$ (durationO, 4), tab$, fixed$ (durationR, 4)
for k from 0 to frames - 1
    u = (k + 0.5) / frames
    tO = u * durationO
    tR = u * durationR
    selectObject: pitchO
    f0O = Get value at time: tO, "Hertz", "linear"
    selectObject: pitchR
    f0R = Get value at time: tR, "Hertz", "linear"
    line$ = string$ (k) + tab$ + fixed$ (f0O, 2) + tab$ + fixed$ (f0R, 2)
    selectObject: intensityO
    dbO = Get value at time: tO, "cubic"
    selectObject: intensityR
    dbR = Get value at time: tR, "cubic"
    for tag from 1 to 2
        if tag = 1
            selectObject: formantO
            t = tO
        else
            selectObject: formantR
            t = tR
        endif
        for f to 3
            value = Get value at time: f, t, "hertz", "linear"
            line$ = line$ + tab$ + fixed$ (value, 1)
        endfor
    endfor
    @column: tO, x1O, dxO, columnsO
    @cepstrum: matrixO, column.n
    for i to coefficients
        cO[i] = cepstrum.c[i]
    endfor
    @column: tR, x1R, dxR, columnsR
    @cepstrum: matrixR, column.n
    sum = 0
    for i to coefficients
        sum += (cO[i] - cepstrum.c[i]) ^ 2
    endfor
    mcd = 10 / ln (10) * sqrt (2 * sum)
    line$ = line$ + tab$ + fixed$ (mcd, 3) + tab$ + fixed$ (dbO, 2) + tab$ + fixed$ (dbR, 2)
    appendFileLine: output$, line$
endfor
line$ = "bands"
for b to 8
    line$ = line$ + tab$ + fixed$ (bandO[b], 2)
endfor
for b to 8
    line$ = line$ + tab$ + fixed$ (bandR[b], 2)
endfor
appendFileLine: output$, line$

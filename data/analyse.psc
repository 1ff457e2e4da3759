# analyse.psc - every pass of a sound import in one run of Praat.
#
# Run by Vocalith as
#   praat --run --no-pref-files analyse.psc SOUNDFOLDER SOUNDNAME RESULTFOLDER
#         ROAD MINPITCH MAXPITCH MAXFORMANT AMPLOWPASS FORMANTLOWPASS
#         F1 .. F8  H1 .. H8  PITCH  UNVOICED LOWEST SPLIT HIGHEST SPLITFREQ
#         LEVELS
# ROAD is "formants" (tofseq.psc with the five numbers after it and LEVELS) or
# "vocoder" (vocoder.psc with F1 .. F8, H1 .. H8 and PITCH); UNVOICED "yes"
# adds the unvoiced pass (tofseq2.psc with LOWEST, SPLIT, HIGHEST, the two
# low-passes and SPLITFREQ). The results are those of the scripts run alone,
# in the same folder. Starting Praat costs as much as a pass of a short clip,
# so the passes share one start; each pass's objects are removed before the
# next one begins.

form Sound import
    sentence soundFolder
    sentence soundName
    sentence resultFolder
    word road formants
    real minimumPitch 75
    real maximumPitch 500
    real maximumFormant 5000
    real amplitudeLowPass 50
    real formantLowPass 20
    real f1 0
    real f2 0
    real f3 0
    real f4 0
    real f5 0
    real f6 0
    real f7 0
    real f8 0
    real h1 0
    real h2 0
    real h3 0
    real h4 0
    real h5 0
    real h6 0
    real h7 0
    real h8 0
    word pitch yes
    word unvoiced yes
    real lowest 1000
    real split 5500
    real highest 15000
    real splitFrequency 5500
    word levels yes
endform

if road$ = "formants"
    runScript: "tofseq.psc", soundFolder$, soundName$, resultFolder$, minimumPitch, maximumPitch,
    ... maximumFormant, amplitudeLowPass, formantLowPass, levels$
elsif road$ = "vocoder"
    runScript: "vocoder.psc", soundFolder$, soundName$, resultFolder$, f1, f2, f3, f4, f5, f6, f7, f8,
    ... h1, h2, h3, h4, h5, h6, h7, h8, pitch$
else
    exitScript: "Unknown analysis " + road$
endif
@removeAll
if unvoiced$ = "yes"
    runScript: "tofseq2.psc", soundFolder$, soundName$, resultFolder$, lowest, split, highest,
    ... amplitudeLowPass, formantLowPass, splitFrequency
    @removeAll
endif

procedure removeAll
    .count = numberOfSelected ()
    select all
    .count = numberOfSelected ()
    if .count > 0
        Remove
    endif
endproc

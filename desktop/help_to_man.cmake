# Writes the manual page gustline.1 from the program's --help, so the two
# never disagree. Run by the build: cmake -DEXE=... -DOUT=... -DVERSION=... -DDATE=... -P
execute_process(COMMAND "${EXE}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --help failed (${status})")
endif()
# roff: a backslash is written twice, a line starting with a dot or an
# apostrophe is guarded.
string(REPLACE "\\" "\\\\" help "${help}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "${help}")
file(WRITE "${OUT}" ".TH GUSTLINE 1 \"${DATE}\" \"gustline ${VERSION}\" \"User Commands\"
.SH NAME
gustline \\- weather radar workstation
.SH SYNOPSIS
.B gustline
[\\fIMODE\\fR [\\fIVALUES...\\fR]] [\\fIgustline://LINK\\fR]
.SH DESCRIPTION
The text below is what
.B gustline \\-\\-help
prints.
.PP
.nf
${help}.fi
")

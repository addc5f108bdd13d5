# The faulty scenarios and references that every reader must refuse in the
# same way (replay, tessary-run, the window's replay), each with one fault,
# on the echo DRO (inputs b bool, i int, d real; outputs ob, oi, od). The
# message is the reader's, after "FILE, ".

# name, scenario text, message
set scenario_faults {
    typo_column     "b,i,d,onof\n1,2,0.5,1\n"  {line 1, column onof: 'onof' is not an input, output or local of echo}
    space_in_header "b, i,d\n1,2,0.5\n"        {line 1, column  i: ' i' is not an input, output or local of echo}
    semicolons      "b;i;d\n1;2;0.5\n"         {line 1, column b;i;d: 'b;i;d' is not an input, output or local of echo}
    other_header    "x,y,z\n1,2,3\n"           {line 1, column x: 'x' is not an input, output or local of echo}
    twice           "b,i,d,b\n1,2,0.5,1\n"     {line 1, column b: 'b' is given twice}
    missing_input   "b,i\n1,2\n"               {line 1, column d: no column for the input 'd'}
    cr_line_ends    "b,i,d\r1,2,0.5\r"         {line 1, column d\r1: 'd\r1' is not an input, output or local of echo}
    empty           ""                         {line 1: the file is empty: a header row is expected}
    half_bool       "b,i,d\n0.5,1,1\n"         {line 2, column b: '0.5' is not a bool}
    word_bool       "b,i,d\nyes,1,1\n"         {line 2, column b: 'yes' is not a bool}
    wide_int        "b,i,d\n1,4294967295,0\n"  {line 2, column i: '4294967295' is not an int}
    past_int        "b,i,d\n1,2147483648,0\n"  {line 2, column i: '2147483648' is not an int}
    hex_int         "b,i,d\n1,0x10,0\n"        {line 2, column i: '0x10' is not an int}
    real_int        "b,i,d\n1,2.0,0\n"         {line 2, column i: '2.0' is not an int}
    nul_byte        "b,i,d\n1,2\0,0.5\n"       {line 2, column i: '2\0' is not an int}
    nan_input       "b,i,d\n1,2,nan\n"         {line 2, column d: 'nan' is not a real}
    huge_real       "b,i,d\n1,2,1e999\n"       {line 2, column d: '1e999' is not a real}
    spaced_value    "b,i,d\n1, 2,0.5\n"        {line 2, column i: ' 2' is not an int}
    quote_then_text "b,i,d\n1,\"2\"x,1\n"      {line 2: a closing double quote must be followed by a comma or a line end}
    open_quote      "b,i,d\n1,\"2,1\n"         {line 2: a quoted field is not closed}
    misspelt_reset  "#step,b,i,d\nrset,,,\n"   {line 2, column #step: 'rset' is not a step number or reset}
    upper_reset     "#step,b,i,d\nRESET,,,\n"  {line 2, column #step: 'RESET' is not a step number or reset}
    more_fields     "b,i,d\n1,2,0.5,4\n"       {line 2: 4 fields, the header has 3}
    cut_row         "b,i,d\n1,2,0.5\n1,2"      {line 3: the last row is cut: it has no line end and fewer fields than the header}
    cut_field       "b,i,d\n1,2,0.5\n1,2,1e"   {line 3: the last row is cut: it has no line end and its last field does not read}
}

# name, reference text (for a run of echo from "b,i,d\n1,2,0.5\n"), message
set reference_faults {
    misspelt_output "#step,ob,oix,od\n1,1,2,0.5\n" {line 1, column oix: 'oix' is not an input, output or local of echo}
    no_output       "#step,b,i\n1,1,2\n"           {line 1: no column for an output of echo}
    bad_real        "#step,ob,oi,od\n1,1,2,0.5x\n" {line 2, column od: '0.5x' is not a real}
}

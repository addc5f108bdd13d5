// Keeps brindle_dro non-empty while its units are being written.

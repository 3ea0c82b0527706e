"""The one exception type of the kit.

Every problem with a description (a member number out of range, a picture too large for the
record fields, an unknown opcode, ...) raises MovieKitError with a message that names the problem,
before any file is written.
"""


class MovieKitError(ValueError):
    """Bad input to the kit; the message says what is wrong and where."""

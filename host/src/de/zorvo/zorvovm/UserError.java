package de.zorvo.zorvovm;

/** A mistake of the user's or a refusal: reported as one line with its exit status, no stack trace. */
final class UserError extends RuntimeException {
    private static final long serialVersionUID = 1L;

    final int status;
    private final boolean located;

    UserError(int status, String message) {
        this(status, message, false);
    }

    private UserError(int status, String message, boolean located) {
        super(message, null, false, false);
        this.status = status;
        this.located = located;
    }

    /** The same error, named by the command it came from, as the user wrote that command. */
    UserError about(String command) {
        return located ? this : new UserError(status, command + ": " + getMessage(), true);
    }
}

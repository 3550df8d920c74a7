package de.zorvo.zorvovm.platform;

/**
 * A storage area that could not be read or written. The storage has told the user already (one
 * line, see {@link Storage#getProblem}); the controller takes it as a failed operation and prints
 * no stack trace for it.
 */
public class StorageFault extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public StorageFault(String message, Throwable cause) {
        super(message, cause);
    }
}

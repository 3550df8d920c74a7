package de.zorvo.zorvovm.platform;

/** The library's interrupt entries: the host's 5 ms, 20 ms and 1 s timer ticks. */
public final class Platform {
    private Platform() {}

    public static native void nativeTimer5msInterrupt();

    public static native void nativeTimer20msInterrupt();

    public static native void nativeTimer1sInterrupt();
}

package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.Threading;

import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;

/** A host object that records the calls of the binding; its natives drive the binding directly. */
public class BindingController extends Controller {
    final List<String> prints = new CopyOnWriteArrayList<>();
    final List<Boolean> masks = new CopyOnWriteArrayList<>();
    final List<Long> intervals = new CopyOnWriteArrayList<>();
    final List<String> idles = new CopyOnWriteArrayList<>();

    private final Threading threading = new Threading() {
        @Override
        protected void enterIdleModeInternal(ZvmThread from, long ticks) {
            // Recorded only: an idle without limit from a thread that is no kernel thread
            // would wait for the next interrupt call.
            idles.add((from == null ? "null" : "thread") + " " + ticks);
        }
    };

    native int nativeBind();

    static native void nativePrint(int length);

    static native void nativeMaskNested();

    static native void nativeIdleWithoutLimit();

    static native long nativeInterval(int microseconds);

    /** The kernel's precision timer (the low 32 bits of the library's reading). */
    static native long nativePrecisionTimer();

    /** JNIEnv pointers of {@code count} host calls in a row on the calling thread, all the same or 0. */
    static native long nativeEnvOfCalls(int count);

    @Override
    public Threading getThreading() {
        return threading;
    }

    @Override
    public void print(int unused1, int unused2, String text) {
        prints.add(text);
    }

    @Override
    public void setInterruptsEnabled(boolean enabled) {
        masks.add(enabled);
        super.setInterruptsEnabled(enabled);
    }

    @Override
    public long getPrecisionInterval(long microseconds) {
        intervals.add(microseconds);
        return super.getPrecisionInterval(microseconds);
    }
}

/*
 * Exercises the object side of the Lingo runtime: creating instances, finding handlers and
 * properties through ancestors, calling by name, old-style factories and global variables. Scripts
 * are assembled in memory with TestScript and run through the public calls, so an expected value
 * shows which handler ran and with what arguments. The runtime's symbols, globals, built-ins and
 * engine hooks are shared state that the fixture resets around each test, so names must be
 * interned and hooks set inside a test or after the base SetUp. Scripts and movies are locals or
 * fixture fields, and the script records must outlive the instances and cast libraries that point
 * at them.
 */
#include "lingo/Objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "ScriptBuilder.h"
#include "ValueBuilders.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"
#include "support/LogCapture.h"

namespace tovrank {
namespace {

using lingotest::Assembler;
using lingotest::integer;
using lingotest::literal;
using lingotest::TestScript;
using lingotest::text;

// A handler that returns a fixed text, so tests can see which one ran.
void addAnswer(TestScript& script, std::string_view name, std::string_view answer) {
    // The answer goes into the script's literal list and the code pushes it by slot operand, which
    // is index times record size: the second literal of an 8-byte script gets operand 8. returnTop
    // then wraps the value in a one-item argument list for `return`. The handler call copies the
    // bytes, so the local assembler may go away.
    Assembler code;
    code.op(opPushLiteral, script.literal(text(answer)));
    script.returnTop(code);
    script.handler(name, code, {"me"});
}

// The vector is taken by value so that its storage stays alive for the whole call, because
// callByName gets only a pointer and a count.
LingoValue callNamed(std::string_view name, std::vector<LingoValue> arguments) {
    return callByName(intern(name), arguments.data(), int(arguments.size()));
}

// A borrowed script in a cast library (the test keeps the record).
std::shared_ptr<ScriptRecord> borrowed(ScriptRecord& record) {
    // The deleter does nothing, so dropping the last shared pointer leaves the record alone. The
    // TestScript that holds the record must therefore outlive the cast library it is put in.
    return std::shared_ptr<ScriptRecord>(&record, [](ScriptRecord*) {});
}

class ObjectsTest : public lingotest::RuntimeTest {};

// Symbols ignore case, so "a" and "A" are the same name and the earlier handler wins. The
// addresses are taken after the last handler is added, because the handlers sit in a vector that
// may move when it grows. A null script simply has no handlers.
TEST_F(ObjectsTest, FindHandlerTakesTheFirstOfAName) {
    TestScript script;
    addAnswer(script, "a", "first");
    addAnswer(script, "A", "second");
    addAnswer(script, "b", "third");
    EXPECT_EQ(findHandler(&script.record, intern("a")), &script.record.handlers[0]);
    EXPECT_EQ(findHandler(&script.record, intern("B")), &script.record.handlers[2]);
    EXPECT_EQ(findHandler(&script.record, intern("c")), nullptr);
    EXPECT_EQ(findHandler(nullptr, intern("a")), nullptr);
}

TEST_F(ObjectsTest, NewInstanceWithoutBirthHasDeclaredPropertiesAndAncestor) {
    TestScript script;
    // The declared names are set straight on the record; newInstance gives each one a void value
    // and appends "ancestor" when the script does not declare it, so two names become three.
    script.record.properties = {intern("pA"), intern("pB")};
    script.record.memberNumber = 12;
    LingoValue object = newInstance(&script.record, nullptr, 0);
    ASSERT_EQ(object.kind(), ValueKind::Instance);
    const InstanceBlock* block = object.instanceBlock();
    EXPECT_EQ(block->script, &script.record);
    EXPECT_EQ(block->propertyNames, (std::vector<int32_t>{intern("pA"), intern("pB"), intern("ancestor")}));
    ASSERT_EQ(block->propertyValues.size(), 3u);
    for (const LingoValue& value : block->propertyValues)
        EXPECT_TRUE(value.isVoid());
    EXPECT_EQ(literal(object), "<offspring 12>");
    // The returned value is the only holder; a higher count would mean that creation kept a
    // reference of its own and the object would outlive its last user.
    EXPECT_EQ(object.referenceCount(), 1);

    // A script that declares ancestor itself does not get it twice.
    TestScript withAncestor;
    // The capital letter matters here: the check for a declared ancestor works on symbols, so
    // "Ancestor" counts and the list stays at two names.
    withAncestor.record.properties = {intern("Ancestor"), intern("x")};
    LingoValue other = newInstance(&withAncestor.record, nullptr, 0);
    EXPECT_EQ(other.instanceBlock()->propertyNames.size(), 2u);
}

// The result of the birth handler replaces the new object only when it is itself an object. With
// void, a number or `me`, newInstance still answers the object it made, and the cases run under
// both handler names.
TEST_F(ObjectsTest, BirthResultDecidesTheNewObject) {
    struct Case {
        const char* name;
        std::function<void(TestScript&, Assembler&)> body;
        bool expectsOther;
    };
    TestScript otherScript;
    LingoValue otherObject = newInstance(&otherScript.record, nullptr, 0);
    // The other object is put in a global because bytecode can reach it only by name; the last
    // case reads it back with opGetGlobal.
    findOrCreateGlobal(intern("gOther")) = otherObject;
    const Case cases[] = {
        {"returns me", [](TestScript& s, Assembler& c) { s.returnTop(c.op(opGetParam, 0)); }, false},
        {"returns nothing", [](TestScript&, Assembler& c) { c.op(opReturn); }, false},
        {"returns a number", [](TestScript& s, Assembler& c) { s.returnTop(c.op(opPushInt, 3)); }, false},
        {"returns another object",
         [](TestScript& s, Assembler& c) { s.returnTop(c.op(opGetGlobal, s.name("gOther"))); }, true},
    };
    for (const Case& c : cases) {
        for (const char* handlerName : {"birth", "new"}) {
            TestScript script;
            Assembler code;
            // Before the varying body runs, the handler stores its argument in the property
            // "seen". Parameter 0 is `me`, so the single argument 41 arrives as number 1, whose
            // slot operand is 8. The script does not declare "seen", so the write adds it to the
            // object.
            code.op(opGetParam, script.slot(1)).op(opSetProperty, script.name("seen"));
            c.body(script, code);
            script.handler(handlerName, code, {"me", "arg"});
            LingoValue argument = integer(41);
            LingoValue object = newInstance(&script.record, &argument, 1);
            ASSERT_EQ(object.kind(), ValueKind::Instance) << c.name;
            // When another object is returned, identity is compared, since both are instances and
            // the kind alone would not tell them apart. Otherwise the value 41 in "seen" proves
            // that the handler ran on this very object.
            if (c.expectsOther) {
                EXPECT_EQ(object.blockIdentity(), otherObject.blockIdentity()) << c.name;
            } else {
                EXPECT_EQ(object.instanceBlock()->script, &script.record) << c.name;
                EXPECT_EQ(literal(*getInstanceProperty(object.instanceBlock(), intern("seen"))), "41")
                    << c.name;
            }
        }
    }
}

// "new" is added first, so the order of handlers in the script cannot explain the result. Each
// handler stores its own number, and reading 2 shows that "birth" ran and was not followed by
// "new".
TEST_F(ObjectsTest, BirthIsPreferredToNew) {
    TestScript script;
    Assembler viaNew;
    viaNew.op(opPushInt, 1).op(opSetProperty, script.name("which")).op(opReturn);
    script.handler("new", viaNew, {"me"});
    Assembler viaBirth;
    viaBirth.op(opPushInt, 2).op(opSetProperty, script.name("which")).op(opReturn);
    script.handler("birth", viaBirth, {"me"});
    LingoValue object = newInstance(&script.record, nullptr, 0);
    EXPECT_EQ(literal(*getInstanceProperty(object.instanceBlock(), intern("which"))), "2");
}

// Objects linked through ancestor: objects[i].ancestor = objects[i + 1].
std::vector<LingoValue> makeChain(TestScript& script, int length) {
    // All objects exist before the links are made, since each link needs the next object. An
    // instance already has a void "ancestor" of its own, so the write replaces that value in
    // place; the last object keeps void, which ends the chain.
    std::vector<LingoValue> objects;
    for (int i = 0; i < length; ++i)
        objects.push_back(newInstance(&script.record, nullptr, 0));
    for (int i = 0; i + 1 < length; ++i)
        setInstanceProperty(objects[size_t(i)].instanceBlock(), intern("ancestor"), objects[size_t(i) + 1]);
    return objects;
}

TEST_F(ObjectsTest, AncestorChainsEndAfter32Objects) {
    TestScript script;
    struct Case {
        int holder;  // the object (0-based) along the chain that has the property
        bool found;
    };
    // The limit counts the starting object. Holder 31 is the 32nd object of the chain and is still
    // found, while holder 32 is the 33rd and is not, although the chain of 40 goes on.
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{31, true}, Case{32, false}, Case{39, false}}) {
        // Each case needs a fresh chain: a "deep" left on an earlier holder would be found first
        // and hide the result for a later one.
        std::vector<LingoValue> chain = makeChain(script, 40);
        setInstanceProperty(chain[size_t(c.holder)].instanceBlock(), intern("deep"), integer(c.holder));
        const LingoValue* value = getInstanceProperty(chain[0].instanceBlock(), intern("deep"));
        EXPECT_EQ(value != nullptr, c.found) << c.holder;
        if (value) {
            EXPECT_EQ(literal(*value), std::to_string(c.holder));
        }
    }
}

TEST_F(ObjectsTest, LoopingAncestorsEndAndAddToTheFirstObject) {
    TestScript script;
    std::vector<LingoValue> chain = makeChain(script, 3);
    // The links now run 0, 1, 2 and back to 0, so a search for a missing name never meets a void
    // ancestor and has to stop by the length limit or it would not return.
    setInstanceProperty(chain[2].instanceBlock(), intern("ancestor"), chain[0]);  // a ring
    InstanceBlock* first = chain[0].instanceBlock();
    EXPECT_FALSE(findInstanceHandler(first, intern("missing")));
    EXPECT_EQ(getInstanceProperty(first, intern("missing")), nullptr);
    // False means that no object on the chain had the property, so it was added. It goes to the
    // object the write started from, as the last of its names; true means that an existing value
    // was replaced.
    EXPECT_FALSE(setInstanceProperty(first, intern("missing"), integer(5)));
    EXPECT_EQ(first->propertyNames.back(), intern("missing"));
    EXPECT_EQ(literal(*getInstanceProperty(first, intern("missing"))), "5");
    // Written again: found and replaced, not added twice.
    const size_t count = first->propertyNames.size();
    EXPECT_TRUE(setInstanceProperty(first, intern("missing"), integer(6)));
    EXPECT_EQ(first->propertyNames.size(), count);

    // A property of an ancestor is replaced where it lives.
    setInstanceProperty(chain[1].instanceBlock(), intern("shared"), integer(1));
    // The first object has no "shared" of its own, so the write follows the ancestor link and
    // changes the value in chain[1] from 1 to 2. Adding it to the first object instead would leave
    // two separate values.
    EXPECT_TRUE(setInstanceProperty(first, intern("shared"), integer(2)));
    EXPECT_EQ(literal(*getInstanceProperty(chain[1].instanceBlock(), intern("shared"))), "2");

    // An ancestor that is no object ends the chain.
    LingoValue lone = newInstance(&script.record, nullptr, 0);
    setInstanceProperty(lone.instanceBlock(), intern("ancestor"), integer(3));
    EXPECT_EQ(getInstanceProperty(lone.instanceBlock(), intern("shared")), nullptr);
}

// The handler is found on the parent but must run on behalf of the child. It returns its parameter
// 0, so the identity of the result tells which object was passed as `me`.
TEST_F(ObjectsTest, AncestorHandlersRunWithTheObjectAsMe) {
    TestScript base;
    Assembler describe;
    describe.op(opGetParam, 0);
    base.returnTop(describe);
    base.handler("describe", describe, {"me"});
    TestScript derived;
    addAnswer(derived, "other", "derived");

    LingoValue parent = newInstance(&base.record, nullptr, 0);
    LingoValue child = newInstance(&derived.record, nullptr, 0);
    setInstanceProperty(child.instanceBlock(), intern("ancestor"), parent);

    HandlerMatch match = findInstanceHandler(child.instanceBlock(), intern("describe"));
    ASSERT_TRUE(match);
    // The match names the script that holds the handler, not the script of the object searched.
    // The interpreter needs that one, because name and literal operands are relative to their own
    // script.
    EXPECT_EQ(match.script, &base.record);
    LingoValue result = callNamed("describe", {child});
    EXPECT_EQ(result.blockIdentity(), child.blockIdentity());
}

// The same name is defined at several levels, so each answer reveals the level that won. An object
// or script given as first argument is asked first, then the movie scripts, and the built-in comes
// after those.
TEST_F(ObjectsTest, CallByNameFollowsItsOrder) {
    // Handlers named "who" everywhere; each answers with where it lives.
    TestScript objectScript;
    addAnswer(objectScript, "who", "object");
    TestScript plainScript;
    addAnswer(plainScript, "who", "script");
    TestScript movieScript;
    movieScript.record.scriptType = ScriptRecord::movieScriptType;
    addAnswer(movieScript, "who", "movie");
    addAnswer(movieScript, "onlyMovie", "movie");
    TestScript scoreScript;  // type 0: not a movie script
    addAnswer(scoreScript, "scoreOnly", "score");

    Movie movie;
    movie.castLibs.push_back(std::make_unique<CastLib>());
    movie.castLibs.push_back(std::make_unique<CastLib>());
    // The score script sits in the first library and the movie script in the second, so finding
    // "who" requires the search to pass over a script of another type and go on to the next
    // library.
    movie.castLibs[0]->scripts.push_back(borrowed(scoreScript.record));
    movie.castLibs[1]->scripts.push_back(borrowed(movieScript.record));
    engineHooks().currentMovie = [&movie]() -> const Movie* { return &movie; };

    registerBuiltin("who", [](LingoValue& result, std::span<const LingoValue>) {
        result = LingoValue::string("builtin");
    });
    registerBuiltin("onlyBuiltin", [](LingoValue& result, std::span<const LingoValue> args) {
        result = LingoValue::integer(int32_t(args.size()));
    });
    // Only the address of this integer is used, as a distinct non-null handle for an XObject.
    // Nothing in the test may read through the pointer, since no such object exists behind it.
    int dummy = 0;
    std::string xobjectCall;
    findOrCreateGlobal(intern("gFile")) = LingoValue::xobject(reinterpret_cast<XObjectInstance*>(&dummy));
    // The hook stands in for the engine: it writes down the object and arguments it receives and
    // answers 7, so both the forwarded arguments and the returned value can be checked.
    engineHooks().callXObjectMethod = [&](const LingoValue& object, const LingoValue* args, int count) {
        xobjectCall = literalText(object);
        for (int i = 0; i < count; ++i)
            xobjectCall += " " + literalText(args[i]);
        return LingoValue::integer(7);
    };

    LingoValue object = newInstance(&objectScript.record, nullptr, 0);
    LingoValue objectWithout = newInstance(&scoreScript.record, nullptr, 0);
    EXPECT_EQ(literal(callNamed("who", {object})), "\"object\"");
    EXPECT_EQ(literal(callNamed("who", {LingoValue::script(&plainScript.record)})), "\"script\"");
    // This object's script has no "who", so the call falls through to the movie script instead of
    // failing. A first argument that is no object, as in the next call, ends up there too.
    EXPECT_EQ(literal(callNamed("who", {objectWithout})), "\"movie\"");
    EXPECT_EQ(literal(callNamed("who", {integer(1)})), "\"movie\"");
    EXPECT_EQ(literal(callNamed("onlyMovie", {})), "\"movie\"");
    EXPECT_EQ(literal(callNamed("onlyBuiltin", {integer(1), integer(2)})), "2");
    // No handler or built-in is called "gFile", but a global of that name holds an XObject. The
    // call then goes to that object, with the method symbol and the 3 passed on as its arguments.
    EXPECT_EQ(literal(callNamed("gFile", {LingoValue::symbol(intern("mRead")), integer(3)})), "7");
    EXPECT_EQ(xobjectCall, "<Object:XObject> #mRead 3");

    LogCapture log;
    EXPECT_TRUE(callNamed("scoreOnly", {}).isVoid());  // score scripts are not searched
    EXPECT_TRUE(callNamed("scoreOnly", {}).isVoid());
    EXPECT_TRUE(callNamed("nope", {}).isVoid());
    // "scoreOnly" was called twice but appears once: a missing handler is reported only the first
    // time for each name, which keeps a call repeated in every frame from flooding the log.
    EXPECT_EQ(log.text(), "[lingo] handler niet gevonden: scoreOnly\n[lingo] handler niet gevonden: nope\n");

    // Without a movie the built-in answers.
    engineHooks().currentMovie = []() -> const Movie* { return nullptr; };
    EXPECT_EQ(literal(callNamed("who", {integer(1)})), "\"builtin\"");
}

TEST_F(ObjectsTest, CallByNameOnAScriptMakesObjects) {
    TestScript script;
    // The script has only a "new" handler, yet calling it by either name must create an object.
    // The script value selects what to create, and the remaining argument 4 reaches the handler as
    // parameter 1, after `me`.
    script.record.properties = {intern("size")};
    Assembler birth;
    birth.op(opGetParam, script.slot(1)).op(opSetProperty, script.name("size")).op(opReturn);
    script.handler("new", birth, {"me", "size"});
    for (const char* name : {"new", "birth"}) {
        LingoValue made = callNamed(name, {LingoValue::script(&script.record), integer(4)});
        ASSERT_EQ(made.kind(), ValueKind::Instance) << name;
        EXPECT_EQ(literal(*getInstanceProperty(made.instanceBlock(), intern("size"))), "4") << name;
    }
}

// An old-style factory "counter" with instance variable "total" and one method, mAdd, which adds its
// argument to the total and answers it; `me` and the unnamed object argument are in its list too.
class FactoryTest : public ObjectsTest {
  protected:
    // The base SetUp comes first because it empties the symbol table. Symbols interned before that
    // reset would no longer stand for these names when the tests look them up.
    void SetUp() override {
        ObjectsTest::SetUp();
        factory.record.factoryName = intern("counter");
        factory.record.properties = {unknownNameSymbol(), intern("me"), intern("total")};
        Assembler add;
        // An untouched "total" is void and counts as 0 in the addition, so the first mAdd of 5
        // gives 5. The sum is stored and then read again, because storing takes it off the stack
        // and returnTop needs a value there.
        add.op(opGetProperty, factory.name("total")).op(opGetParam, factory.slot(1)).op(opAdd);
        add.op(opSetProperty, factory.name("total")).op(opGetProperty, factory.name("total"));
        factory.returnTop(add);
        // The first argument name is the unnamed object, so "amount" is parameter 1. With this
        // script's literal record size of 6, its slot operand is 6, not 8.
        factory.handler("mAdd", add, {"?", "amount"});
        movie.castLibs.push_back(std::make_unique<CastLib>());
        movie.castLibs[0]->scripts.push_back(borrowed(factory.record));
        engineHooks().currentMovie = [this]() -> const Movie* { return &movie; };
    }

    // The first item of the message is the method symbol and the rest are its arguments; the
    // vector stays alive until sendToObject returns.
    static LingoValue send(const LingoValue& object, std::vector<LingoValue> message) {
        return sendToObject(object, message.data(), int(message.size()));
    }
    static LingoValue symbol(std::string_view name) { return LingoValue::symbol(intern(name)); }

    // Declared before the movie so that it is destroyed after it: the movie's cast library holds
    // only a borrowed pointer to this record.
    TestScript factory{6};
    Movie movie;
};

// Calling the factory's name with mNew creates the object. Factories are looked up by symbol, so
// "Counter" finds "counter".
TEST_F(FactoryTest, MNewMakesAnObjectWithTheInstanceVariables) {
    EXPECT_EQ(findFactory(&movie, intern("Counter")), &factory.record);
    EXPECT_EQ(findFactory(&movie, intern("other")), nullptr);
    LingoValue object = callNamed("counter", {symbol("mNew")});
    ASSERT_EQ(object.kind(), ValueKind::Instance);
    EXPECT_TRUE(isFactoryObject(*object.instanceBlock()));
    // Of the three declared names only "total" becomes a variable; the unnamed entry and `me` are
    // left out. No "ancestor" is added either, unlike for objects of parent scripts.
    EXPECT_EQ(object.instanceBlock()->propertyNames, std::vector<int32_t>{intern("total")});
    EXPECT_EQ(literal(send(object, {symbol("mAdd"), integer(5)})), "5");
    EXPECT_EQ(literal(send(object, {symbol("mAdd"), integer(2)})), "7");
    // Each object has its own variables.
    LingoValue other = callNamed("counter", {symbol("mNew")});
    // The first object's total stands at 7, so a variable shared between the objects would give 8
    // here.
    EXPECT_EQ(literal(send(other, {symbol("mAdd"), integer(1)})), "1");
}

TEST_F(FactoryTest, EveryObjectHasThePredefinedMethods) {
    LingoValue object = callNamed("counter", {symbol("mNew")});
    EXPECT_EQ(literal(send(object, {symbol("mName")})), "\"counter\"");
    // mRespondsTo answers 1 for a method of the script as well as for a predefined one such as
    // mGet, and 0 for a name that is neither. mPerform takes the method as its first argument and
    // passes the rest on, so total goes from void to 3.
    EXPECT_EQ(literal(send(object, {symbol("mRespondsTo"), symbol("mAdd")})), "1");
    EXPECT_EQ(literal(send(object, {symbol("mRespondsTo"), symbol("mGet")})), "1");
    EXPECT_EQ(literal(send(object, {symbol("mRespondsTo"), symbol("mFly")})), "0");
    EXPECT_EQ(literal(send(object, {symbol("mPerform"), symbol("mAdd"), integer(3)})), "3");

    // mPut/mGet: numbered slots from 1; a slot never put reads void, positions out of range do nothing.
    send(object, {symbol("mPut"), integer(3), text("three")});
    EXPECT_EQ(literal(send(object, {symbol("mGet"), integer(3)})), "\"three\"");
    EXPECT_TRUE(send(object, {symbol("mGet"), integer(2)}).isVoid());
    EXPECT_TRUE(send(object, {symbol("mGet"), integer(4)}).isVoid());
    LogCapture log;
    send(object, {symbol("mPut"), integer(0), integer(1)});
    // Position 1073741824 has to be refused before the storage grows, or a single call would
    // reserve that many slots. The size stays 3, the highest position stored so far, and the
    // refusal is logged.
    send(object, {symbol("mPut"), integer(1 << 30), integer(1)});
    EXPECT_EQ(object.instanceBlock()->storage.size(), 3u);
    EXPECT_NE(log.text().find("buiten bereik"), std::string::npos);

    // After mDispose the object answers nothing, its own methods included.
    send(object, {symbol("mDispose")});
    EXPECT_TRUE(send(object, {symbol("mAdd"), integer(1)}).isVoid());
    EXPECT_TRUE(send(object, {symbol("mGet"), integer(3)}).isVoid());
    EXPECT_TRUE(object.instanceBlock()->storage.empty());
}

// The predefined methods depend on the object being made by a factory. An object of a parent
// script takes the same messages, answers void and gets no storage.
TEST_F(FactoryTest, ChildObjectsOfParentScriptsHaveNoPredefinedMethods) {
    TestScript parent;
    LingoValue object = newInstance(&parent.record, nullptr, 0);
    EXPECT_TRUE(send(object, {symbol("mPut"), integer(1), integer(2)}).isVoid());
    EXPECT_TRUE(object.instanceBlock()->storage.empty());
    EXPECT_TRUE(send(object, {symbol("mName")}).isVoid());
}

TEST_F(ObjectsTest, DestroyAllInstancesFreesObjectsThatReferToEachOther) {
    TestScript script;
    {
        // Inside the block each object has two holders: a local and the other object. When the
        // locals go, each count drops to 1 and stays there, so the pair remains alive until
        // destroyAllInstances takes it down without waiting for the counts.
        LingoValue first = newInstance(&script.record, nullptr, 0);
        LingoValue second = newInstance(&script.record, nullptr, 0);
        setInstanceProperty(first.instanceBlock(), intern("other"), second);
        setInstanceProperty(second.instanceBlock(), intern("other"), first);
    }
    EXPECT_TRUE(anyLiveInstance([](const InstanceBlock&) { return true; }));
    destroyAllInstances();
    EXPECT_FALSE(anyLiveInstance([](const InstanceBlock&) { return true; }));
}

TEST_F(ObjectsTest, MissingHandlersAreReportedOnlyForSmallSymbolNumbers) {
    // The fillers end at 4099, so "filler5000" is not among them. Interning it creates a new
    // symbol with a number above 4096, for which a failed call still answers void but writes no
    // report.
    for (int i = 0; i < 4100; ++i)
        intern("filler" + std::to_string(i));
    LogCapture log;
    EXPECT_TRUE(callNamed("filler5000", {}).isVoid());  // a new symbol numbered beyond 4096
    EXPECT_EQ(log.text(), "");
}

TEST_F(ObjectsTest, ClearGlobalsKeepsFactoriesAndNames) {
    // Two locals give two different addresses, one to be recognised as a factory by the hook and
    // one as an ordinary XObject. Neither is ever read as an object.
    int factory = 0, instance = 0;
    XObjectInstance* factoryObject = reinterpret_cast<XObjectInstance*>(&factory);
    engineHooks().isXObjectFactory = [factoryObject](const LingoValue& value) {
        return value.xobjectInstance() == factoryObject;
    };
    findOrCreateGlobal(intern("gLib")) = LingoValue::xobject(factoryObject);
    findOrCreateGlobal(intern("gObj")) = LingoValue::xobject(reinterpret_cast<XObjectInstance*>(&instance));
    findOrCreateGlobal(intern("gText")) = text("abc");
    findOrCreateGlobal(intern("gList")) = lingotest::list({integer(1)});
    clearGlobals();
    EXPECT_EQ(findOrCreateGlobal(intern("gLib")).xobjectInstance(), factoryObject);
    for (const char* name : {"gObj", "gText", "gList"}) {
        // Clearing sets a value to void but keeps its slot, so the name is still found. findGlobal
        // is used because findOrCreateGlobal would make a missing slot and hide its loss.
        ASSERT_NE(findGlobal(intern(name)), nullptr) << name;
        EXPECT_TRUE(findGlobal(intern(name))->isVoid()) << name;
    }
    std::string dump;
    dumpGlobals(dump);
    EXPECT_EQ(dump, "gLib = <Object:XObject>\ngObj = <Void>\ngText = <Void>\ngList = <Void>\n");
}

TEST_F(ObjectsTest, GlobalsDumpInCreationOrderToTheLog) {
    findOrCreateGlobal(intern("zeta")) = integer(1);
    findOrCreateGlobal(intern("Alpha")) = text("a b");
    findOrCreateGlobal(intern("zeta")) = integer(2);  // the same slot
    findOrCreateGlobal(intern("list")) = lingotest::list({integer(1), lingotest::sym("x")});
    LogCapture log;
    dumpGlobals();
    // "zeta" comes before "Alpha", so the order is that of creation, not of the alphabet, and
    // assigning 2 later did not move the slot.
    EXPECT_EQ(log.text(), "zeta = 2\nAlpha = \"a b\"\nlist = [1, #x]\n");
}

TEST_F(ObjectsTest, GlobalSlotsStayInPlaceAsTheTableGrows) {
    // The reference is kept while 1000 more globals are added. If growing the table moved its
    // slots, this reference would dangle, so code may hold on to a slot's address only because of
    // this rule.
    LingoValue& first = findOrCreateGlobal(intern("first"));
    first = integer(1);
    for (int i = 0; i < 1000; ++i)
        findOrCreateGlobal(intern("g" + std::to_string(i)));
    EXPECT_EQ(&first, &findOrCreateGlobal(intern("FIRST")));
    EXPECT_EQ(literal(first), "1");
    // A plain lookup of an unknown name answers null and does not create the global.
    EXPECT_EQ(findGlobal(intern("never")), nullptr);
}

}  // namespace
}  // namespace tovrank

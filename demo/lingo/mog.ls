on mouseUp
  puppetSound 2, "meow"
  say("Meow! says " & gCatName & ".")
end

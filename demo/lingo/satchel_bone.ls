on mouseUp
  put "A fish bone. " & gCatName & " is saving it for later." into field "note"
end

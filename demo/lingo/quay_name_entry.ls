-- Enter in the name field does what the OK button does; other keys are typed into the field.
on keyDown
  if the key = RETURN then acceptName
  else pass
end
